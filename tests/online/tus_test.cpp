// The upload against the real tus server, through a relay that cuts the
// connection in the middle of a part.
#include "conta_fixture.h"
#include "online/box.h"
#include "online/digest.h"
#include "tus_peer.h"

#include <filesystem>
#include <fstream>
#include <random>

namespace tovik::online {
namespace {

TEST(TusUpload, ResumesAfterTheConnectionIsCutMidPart) {
    if (auto why = fake::tusMissing(MERVEX_SOURCE_DIR)) GTEST_SKIP() << *why;
    auto folder = std::filesystem::temp_directory_path() / ("tus_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "store");

    auto source = folder / "fonte.mp4";
    {
        std::mt19937_64 random(26);
        std::vector<std::uint64_t> words(20 * 1000 * 1000 / 8);
        for (auto& w : words) w = random();
        std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 8));
    }
    const auto size = std::int64_t(std::filesystem::file_size(source));

    fake::TusServer tus(MERVEX_SOURCE_DIR, folder / "store");
    ASSERT_GT(tus.port(), 0) << "the tus server did not start";
    // Past the first 6 MiB part and half-way into the second.
    fake::Relay relay(tus.port(), 9 * 1024 * 1024);

    Conta::Opcoes o;
    o.settings.hub = "http://127.0.0.1:1";
    o.settings.chave = kChavePublica;
    Conta conta(o);
    std::vector<std::optional<double>> progress;
    box::Envio envio;
    envio.endpoint = tus.endpoint(relay.port());
    envio.espera = 0.05;
    envio.progresso = [&](std::optional<double> v) { progress.push_back(v); };
    box::enviar(conta, source, size, "u-1/Mervex/Exportados/fonte.mp4", "sig", "video/mp4", envio);

    EXPECT_TRUE(relay.cut());
    // The parts share one connection; the cut costs one more, and a part the
    // server refuses unread after it (its lock still held) may cost another.
    // A connection per request would take five or more.
    EXPECT_LE(relay.connections(), 3u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_NE(std::find(progress.begin(), progress.end(), std::nullopt), progress.end());
    std::optional<std::filesystem::path> stored;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "store"))
        if (entry.path().extension() != ".json") stored = entry.path();
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::int64_t(std::filesystem::file_size(*stored)), size);
    EXPECT_EQ(sha256(*stored), sha256(source));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tovik::online
