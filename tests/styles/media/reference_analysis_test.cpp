// The reference analysis on a made video: hard cuts every 2 s and a
// burned-in headline, read at six frames a second.
#include "document/tovik_error.h"
#include "platform/media/asset.h"
#include "platform/media/media_fixture.h"
#include "styles/reference_analysis.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>

namespace tovik::testing {
namespace {

namespace fs = std::filesystem;

// Runs the whole analysis on small videos that ffmpeg makes in a temporary folder, so the right
// answers are known from the filter graph. One test checks cuts, headline and measures, one gives
// the file a false length, and one checks the refusals. The folder is made before each test and
// removed with all its contents afterwards.
class ReferenceVideo : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/reference_analysis_XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(ReferenceVideo, findsTheCutsAndReadsTheHeadline) {
    const fs::path video = folder_ / "receita.mp4";
    std::string inputs, chain;
    const char* colours[] = {"0x203040", "0xC0A060", "0x405020", "0x8090D0"};
    for (int i = 0; i < 4; ++i) {
        // Each plain colour lasts 2 s, so four of them joined give 8 s with cuts at 2, 4 and 6 s.
        // The labels [c0] to [c3] are gathered in the same order for concat.
        inputs += std::string(i ? ";" : "") + "color=c=" + colours[i] + ":s=540x960:r=30:d=2[c" + std::to_string(i) + "]";
        chain += "[c" + std::to_string(i) + "]";
    }
    const std::string graph = inputs + ";" + chain +
                              "concat=n=4:v=1:a=0,drawtext=font=DejaVu Sans:text=RECEITA FACIL:fontsize=64:"
                              "fontcolor=black:box=1:boxcolor=white:boxborderw=20:x=(w-tw)/2:y=h*0.15[v]";
    run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-filter_complex", graph, "-map", "[v]",
         "-c:v", "libx264", "-pix_fmt", "yuv420p", video.string()});

    std::vector<std::string> steps;
    analise::Servicos services = analise::Servicos::padrao(nullptr, nullptr);
    services.rosto = nullptr;  // no faces in plain colours
    Referencia r = analise::analisar(video, true, [&](std::string s) { steps.push_back(std::move(s)); }, services);

    EXPECT_EQ(r.nome, "receita");
    EXPECT_EQ(r.formato, Format::vertical);
    EXPECT_NEAR(r.duracao, 8, 0.05);
    ASSERT_EQ(r.cortes.size(), 3u);
    // At six samples a second a cut can be placed up to one sample away, so 2 s may come back as
    // anything from about 1.83 to 2.17.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.cortes[size_t(i)], 2.0 * (i + 1), 1.0 / 6 + 1e-6);
    bool read = false;
    for (const Referencia::Texto& t : r.textos) {
        if (t.texto.find("RECEITA") == std::string::npos) continue;
        read = true;
        // The text starts 0.15 of the height below the top edge, which is 0.85 from the bottom. A
        // 64-pixel line takes up about 0.07 of 960, so the whole line lies near 0.8.
        EXPECT_NEAR(t.y, 0.8, 0.06);  // from the bottom edge
        EXPECT_GT(t.altura, 0.03);
    }
    EXPECT_TRUE(read);
    ASSERT_TRUE(r.medidas);
    EXPECT_GT(r.medidas->p95, r.medidas->p5);
    // concat was told a=0, so the video has no sound track and can give neither words nor a tempo.
    EXPECT_TRUE(r.palavras.empty());
    EXPECT_FALSE(r.bpm);
    EXPECT_EQ(steps.size(), 3u);
}

// Rewrites the movie header (and the track header) of an MP4 so that it
// claims `seconds`, leaving the samples alone: a header that lies.
void claimLength(const fs::path& file, std::uint32_t seconds) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // MP4 stores numbers with the high byte first. The cast to unsigned char keeps a byte of 0x80
    // or more from turning negative and filling the upper bits.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t((unsigned char)bytes[at]) << 24 | std::uint32_t((unsigned char)bytes[at + 1]) << 16 |
               std::uint32_t((unsigned char)bytes[at + 2]) << 8 | std::uint32_t((unsigned char)bytes[at + 3]);
    };
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char(v >> (24 - 8 * i));
    };
    const std::size_t mvhd = bytes.find("mvhd");
    // A failed ASSERT leaves only this function, not the test that called it; the file then stays
    // as it was, and the caller's probe check stops the test.
    ASSERT_NE(mvhd, std::string::npos);
    ASSERT_EQ(bytes[mvhd + 4], 0);  // version 0: 32-bit times
    // The position found is that of the four letters: 4 bytes of name, 4 of version and flags and
    // 8 of two times come before the timescale, and the duration follows it.
    const std::uint32_t timescale = u32(mvhd + 4 + 4 + 8);
    const std::uint64_t claimed = std::uint64_t(timescale) * seconds;
    // The field holds 32 bits, so the product is made in 64 and capped. At a timescale of 1000,
    // 4294967 s gives 4294967000, which still fits.
    const std::uint32_t duration = claimed > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(claimed);
    put(mvhd + 4 + 4 + 8 + 4, duration);
    const std::size_t tkhd = bytes.find("tkhd");
    // A track header has a track number and a reserved field between the times and the duration,
    // hence the 8 extra bytes. Its duration counts in the movie's timescale, so the same value
    // serves.
    if (tkhd != std::string::npos && bytes[tkhd + 4] == 0) put(tkhd + 4 + 4 + 8 + 4 + 4, duration);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(ReferenceVideo, aHeaderClaimingFiftyDaysEndsWithTheSixSecondsOfPicture) {
    const fs::path video = folder_ / "mentira.mp4";
    run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "testsrc2=size=320x240:rate=30:duration=6", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags",
         "+faststart", video.string()});
    claimLength(video, 4294967);
    ASSERT_GT(media::probe(video).duration, 4e6);  // the fixture does lie

    analise::Servicos services;  // pictures only: no reading, faces or hearing
    // The analysis runs on a thread of its own so that the test can give up waiting if it follows
    // the declared length.
    auto analysis = std::async(std::launch::async, [&] {
        return analise::analisar(video, false, [](std::string) {}, services);
    });
    if (analysis.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "still sampling the declared length after 60 s";
        // _Exit does not flush stdio, so the failure message has to be pushed out first. Returning
        // instead would hang, because the future from std::async waits for its worker when
        // destroyed.
        std::fflush(stdout);
        std::_Exit(1);  // the worker cannot be stopped from here
    }
    const Referencia r = analysis.get();
    EXPECT_NEAR(r.duracao, 6, 0.1);
}

TEST_F(ReferenceVideo, aFileWithoutPictureOrTooShortIsRefusedWithItsOwnSentence) {
    const fs::path sound = folder_ / "som.m4a";
    run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "sine=frequency=440:duration=2", "-c:a", "aac", sound.string()});
    const fs::path blink = folder_ / "curto.mp4";
    run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "color=c=red:s=64x64:r=30:d=0.4", "-c:v", "libx264", "-pix_fmt", "yuv420p", blink.string()});
    // The sound lasts 2 s, so only the lack of a picture can refuse it; the 0.4 s video has a
    // picture and falls under the half-second limit.
    const std::pair<fs::path, std::string> cases[] = {
        {sound, "Esse arquivo não tem vídeo."},
        {blink, "Esse vídeo é curto demais para servir de referência: escolha um de mais de meio segundo."},
    };
    for (const auto& [file, sentence] : cases) {
        try {
            analise::analisar(file, false, [](std::string) {}, {});
            // Reached only when nothing was thrown; an exception of another type passes the catch
            // and fails the test by itself.
            ADD_FAILURE() << file;
        } catch (const TovikError& e) {
            EXPECT_EQ(e.what(), sentence);
        }
    }
}

}  // namespace
}  // namespace tovik::testing
