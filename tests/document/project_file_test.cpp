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
        Project read = readProjectFile(text);
        EXPECT_EQ(read.version, Project::currentVersion);
        read.version = version;
        EXPECT_EQ(read, full);
    }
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
