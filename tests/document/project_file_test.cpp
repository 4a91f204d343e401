#include "document/project_file.h"

#include "document/json_coding.h"
#include "document/project.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace tovik {
namespace {

TEST(ProjectFile, isWrittenWithTheCurrentVersionFirstAndReadsBack) {
    for (std::optional<int> version : {std::optional<int>{}, std::optional<int>{3}}) {
        Project full = fixture::fullProject();
        full.version = version;
        std::string text = projectFileText(full);
        EXPECT_EQ(text.rfind(R"({"version":25,)", 0), 0u) << text.substr(0, 40);
        // Written list by list, it is the text of the project as one value.
        Project whole = full;
        whole.version = Project::currentVersion;
        EXPECT_EQ(text, jsonText(toJson(whole)));
        Project unmarked = full;
        unmarked.markers.reset();
        whole.markers.reset();
        EXPECT_EQ(projectFileText(unmarked), jsonText(toJson(whole)));
        Project read = readProjectFile(text);
        EXPECT_EQ(read.version, Project::currentVersion);
        read.version = version;
        EXPECT_EQ(read, full);
    }
}

// Media in the project's folder or below is stored by its path from there,
// and read from wherever the file now is; anything else stays absolute.
TEST(ProjectFile, mediaBesideTheProjectFollowsItsFolder) {
    Project p = fixture::fullProject();  // its media in "/tmp/mídia de teste/"
    p.clips[0].file = Url::file("/tmp/mídia de teste/clipes/a: b.mov");
    p.logo = Url::file("/tmp/outra pasta/logo.png");
    p.music->url = Url::file("/tmp/mídia de teste/../mídia de teste/música.m4a");
    const std::string text = projectFileText(p, "/tmp/mídia de teste/Aula.darivuvazar");
    const Json json = parseJsonText(text);
    EXPECT_EQ(json["source"], "fala.mov");
    EXPECT_EQ(json["clips"][0]["file"], "clipes/a%3A%20b.mov");  // a colon never reads as a scheme
    EXPECT_EQ(json["logo"], "file:///tmp/outra%20pasta/logo.png");
    EXPECT_EQ(json["music"]["url"], "m%C3%BAsica.m4a");

    // The folder renamed: the same text read from its new place.
    const Project moved = readProjectFile(text, "/home/ana/Aula nova/Aula.darivuvazar");
    EXPECT_EQ(moved.source, Url::file("/home/ana/Aula nova/fala.mov"));
    EXPECT_EQ(moved.clips[0].file, Url::file("/home/ana/Aula nova/clipes/a: b.mov"));
    EXPECT_EQ(moved.logo, p.logo);
    EXPECT_EQ(moved.words[0].file, Url::file("/home/ana/Aula nova/a.mov"));
    // Read in place, it is the project written; an old file's absolute
    // URLs read as they are; without a file's place nothing is written
    // relative, and a relative reference is left for the media check.
    Project same = readProjectFile(text, "/tmp/mídia de teste/Aula.darivuvazar");
    same.version = p.version;
    p.music->url = Url::file("/tmp/mídia de teste/música.m4a");
    EXPECT_EQ(same, p);
    EXPECT_EQ(readProjectFile(projectFileText(p), "/elsewhere/Aula.darivuvazar").source, p.source);
    EXPECT_EQ(readProjectFile(text).source->text(), "fala.mov");
}

TEST(ProjectFile, noStepIsDueYetAndNoneReachesPastTheCurrentVersion) {
    for (const auto& [version, step] : projectUpgrades()) EXPECT_LT(version, Project::currentVersion) << version;
    // A file of an earlier version reads as it was written.
    Project read = readProjectFile(R"({"version":1,"clips":[],"words":[],"overlays":[],"fades":true})");
    EXPECT_EQ(read.fades, true);
}

// Two made-up steps: version 23 named a field "a", 24 renamed it "b".
ProjectUpgrades twoSteps() {
    auto rename = [](Json& j) {
        j["b"] = j.value("a", 0) + 1;
        j.erase("a");
    };
    return {{23, [](Json& j) { j["a"] = 1; }}, {24, rename}};
}

TEST(ProjectFile, upgradeRunsEveryStepFromTheFilesVersionInOrder) {
    struct Case {
        const char* file;
        const char* upgraded;
    } cases[] = {
        {R"({"version":23})", R"({"version":25,"b":2})"},
        {R"({"version":24,"a":5})", R"({"version":25,"b":6})"},
        {R"({"version":24.0,"a":5})", R"({"version":25,"b":6})"},
        {R"({"version":25,"a":5})", R"({"version":25,"a":5})"},
        {R"({"version":26,"a":5})", R"({"version":26,"a":5})"},     // a newer program's file
        {R"({"a":5})", R"({"a":5})"},                               // no version: unknown, untouched
        {R"({"version":23.5})", R"({"version":23.5})"},             // decoding rejects it
        {R"({"version":"23"})", R"({"version":"23"})"},
        {R"([1])", R"([1])"},
    };
    for (const Case& c : cases) {
        Json json = parseJsonText(c.file);
        upgradeProject(json, twoSteps());
        EXPECT_EQ(jsonText(json), c.upgraded) << c.file;
    }
}

}  // namespace
}  // namespace tovik
