// The B-roll matching with the folder written relative to where the run
// starts: the overlays carry absolute file URLs, so the export, later and
// from anywhere, still opens them. The AI is a fake Claude on 127.0.0.1.
#include "fake_http_server.h"
#include "featurerun/steps.h"
#include "late_fixture.h"
#include "platform/media/media_fixture.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <regex>
#include <unistd.h>

namespace tovik::featurerun::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class BrollFolder : public tovik::testing::MediaFolder {};

TEST_F(BrollFolder, ARelativeFolderGivesOverlaysOfAbsoluteFiles) {
    fs::create_directories(folder_ / "broll");
    make("broll/a.png", {"color=c=0x2a7f62:size=320x240"}, {"-frames:v", "1"});
    fake::HttpServer claude;
    // The first sentence from 2 s on gets the picture.
    claude.answer([](const fake::Recorded& r) {
        const json body = json::parse(r.body);
        const std::string user = body["messages"][0]["content"];
        const std::regex line(R"(\[(\d+)\] \((\d+):(\d\d),(\d)\))");
        json pairs = json::array();
        for (std::sregex_iterator it(user.begin(), user.end(), line), end; it != end; ++it)
            if (pairs.empty() && std::stoi((*it)[2]) * 60 + std::stoi((*it)[3]) >= 2)
                pairs.push_back({{"media", 1}, {"sentence", std::stoi((*it)[1])}});
        const json value = {{"pairs", pairs}};
        const json reply = {{"id", "msg_1"},
                            {"type", "message"},
                            {"content", json::array({{{"type", "text"}, {"text", value.dump()}}})},
                            {"stop_reason", "end_turn"}};
        return fake::Reply{200, reply.dump()};
    });
    ::setenv("ANTHROPIC_API_KEY", "sk-ant-teste", 1);
    ::setenv("MERVEX_CLAUDE_URL", claude.url().c_str(), 1);

    Project p = lengthProject(8);
    p.words = {{"Olá", 0.2, 0.8}, {"hoje", 2.5, 3.0}, {"vamos", 3.1, 3.6}, {"cozinhar.", 3.7, 4.6}};
    const fs::path before = fs::current_path();
    fs::current_path(folder_);
    LateRun r({"--broll", "broll"}, p);
    r.ok(brollMatchStep);
    fs::current_path(before);
    ::unsetenv("ANTHROPIC_API_KEY");
    ::unsetenv("MERVEX_CLAUDE_URL");

    ASSERT_EQ(r.run->broll.size(), 1u) << (r.lines.empty() ? "" : r.lines.front());
    ASSERT_TRUE(r.run->broll[0].media);
    EXPECT_EQ(r.run->broll[0].media->path(), (folder_ / "broll" / "a.png").string());
    EXPECT_EQ(r.run->broll[0].media->text(), "file://" + (folder_ / "broll" / "a.png").string());
}

}  // namespace
}  // namespace tovik::featurerun::testing
