// Word cuts held to the sound: clear words cut, a gap the recogniser left
// over sound does not.
#include "document/project.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovik {
namespace {

using Ranges = std::vector<std::pair<double, double>>;

const Url kFile = fixture::media("fala.mov");
const Url kOther = fixture::media("outra.mov");

Word heard(std::string text, double start, double end, std::optional<double> confidence, std::optional<Url> file = kFile) {
    Word w;
    w.text = std::move(text);
    w.start = start, w.end = end;
    w.confidence = confidence;
    w.file = std::move(file);
    return w;
}

Project talk(std::vector<Word> words, std::vector<std::pair<double, double>> clips = {{0, 10}}) {
    Project p;
    p.source = kFile;
    p.words = std::move(words);
    for (auto [a, b] : clips) {
        Clip c;
        c.start = a, c.end = b;
        p.clips.push_back(c);
    }
    return p;
}

TEST(HeldCuts, clearWordsCutWholeAndAnyOtherCutOnlyOutsideTheSound) {
    const Ranges sound{{0, 2}, {3, 5}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Word> words;
        Ranges cuts;
        std::optional<Ranges> sound;
        Ranges held;
    };
    const Case cases[] = {
        {"a clear filler goes whole, in speech", {heard("ahn", 4, 4.3, 0.95)}, {{3.97, 4.33}}, sound, {{3.97, 4.33}}},
        {"a word without confidence is clear", {heard("ahn", 4, 4.3, std::nullopt)}, {{3.97, 4.33}}, sound, {{3.97, 4.33}}},
        {"an unsure filler over sound stays", {heard("ahn", 4, 4.3, 0.5)}, {{3.97, 4.33}}, sound, {}},
        {"one unsure word keeps a retake's speech",
         {heard("hoje", 0.5, 0.9, 1.0), heard("eu", 1.0, 1.2, 0.4)}, {{0.5, 3.5}}, sound, {{2, 3}}},
        {"a wordless gap goes only where it is silent", {}, {{1, 2.5}, {2.2, 4}, {4.5, 6}}, sound,
         {{2, 2.5}, {2.2, 3}, {5, 6}}},
        {"unordered sound serves the same", {}, {{1, 2.5}}, Ranges{{3, 5}, {0, 2}}, {{2, 2.5}}},
        {"without levels only clear words cut", {heard("ahn", 4, 4.3, 0.95)}, {{1, 2.5}, {3.97, 4.33}}, std::nullopt,
         {{3.97, 4.33}}},
        {"another file's clear word says nothing here", {heard("ahn", 4, 4.3, 0.95, kOther)}, {{3.97, 4.33}}, sound, {}},
        {"reversed, empty and NaN cuts drop", {}, {{2.5, 2.4}, {2.5, 2.5}, {nan, 2.8}}, sound, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(talk(c.words).heldToSound(c.cuts, c.sound, kFile), c.held) << c.name;
    }
}

TEST(HeldCuts, ghostsLeaveTheWordsButTheirSoundOnlyWhereItIsSilent) {
    // Two isolated unsure words: one in a stretch of sound, one in a silence
    // the silence cut left (shorter than its minimum).
    Project p = talk({heard("a", 0.2, 0.5, 1.0), heard("uh", 3.2, 3.4, 0.3), heard("hm", 6.2, 6.5, 0.3),
                      heard("b", 9.0, 9.5, 1.0)});
    Project::KeepRanges sound{{kFile, {{0, 6.3}, {6.4, 10}}}};
    p.dropGhostsHeld(sound);
    ASSERT_EQ(p.words.size(), 2u);
    EXPECT_EQ(p.words[1].text, "b");
    Ranges clips;
    for (const Clip& c : p.clips) clips.emplace_back(c.start, c.end);
    EXPECT_EQ(clips, (Ranges{{0, 6.3}, {6.4, 10}}));

    // A file whose sound is unknown keeps all its clips.
    Project unknown = talk({heard("uh", 3.2, 3.4, 0.3)});
    unknown.dropGhostsHeld({});
    EXPECT_TRUE(unknown.words.empty());
    EXPECT_EQ(unknown.clips.size(), 1u);
}

TEST(HeldCuts, aShortWordlessClipGoesOnlyWhenItHoldsNoSound) {
    // 0–0.2 silent sliver, 1–1.25 a short word nobody heard, 2–2.2 a heard
    // word, 3–3.2 a sliver of a file with unknown sound, and an end card.
    Project p = talk({heard("sim", 2.05, 2.15, 1.0)}, {{0, 0.2}, {1, 1.25}, {2, 2.2}, {4, 8}});
    Clip other;
    other.start = 3, other.end = 3.2, other.file = kOther;
    p.clips.push_back(other);
    Clip card;
    card.start = 0, card.end = 0.1, card.card = true;
    p.clips.push_back(card);
    p.dropBlipsHeld(0.3, {{kFile, {{1.1, 1.2}, {2, 2.2}, {4.5, 7}}}});
    Ranges clips;
    for (const Clip& c : p.clips) clips.emplace_back(c.start, c.end);
    EXPECT_EQ(clips, (Ranges{{1, 1.25}, {2, 2.2}, {4, 8}, {3, 3.2}, {0, 0.1}}));
}

}  // namespace
}  // namespace tovik
