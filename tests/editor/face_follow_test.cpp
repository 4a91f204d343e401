// Face follow without video: the sample times and how the answers of a face
// search (written by the test) frame the clips.
#include "document/tovik_error.h"
#include "editor/auto_edit.h"
#include "editor/face_follow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace tovik {
namespace {

using Reframe::FacePosition;
using Answers = std::vector<std::optional<FacePosition>>;

Url file(const std::string& name) { return Url::file("/tmp/rostos/" + name); }

Clip clip(double start, double end, std::optional<Url> of = std::nullopt) {
    Clip c;
    c.start = start, c.end = end, c.file = std::move(of);
    return c;
}

// Answers per file name, in the order of the samples; every call is kept.
struct FakeSearch {
    std::map<std::string, Answers> answers;
    std::vector<std::pair<std::string, std::vector<double>>> calls;

    FaceFollow::Search search() {
        return [this](const Url& f, const std::vector<double>& times) {
            calls.emplace_back(f.lastComponent(), times);
            auto it = answers.find(f.lastComponent());
            return it == answers.end() ? Answers(times.size()) : it->second;
        };
    }
};

TEST(FaceFollowSamples, oneSampleAtTheMiddleOfEachWholeSecondOfTheClip) {
    struct Case {
        double start, end;
        std::vector<double> want;
    };
    const Case cases[] = {
        {10, 11.8, {10.9}},
        {0, 3.7, {0.616667, 1.85, 3.083333}},
        {5, 5.4, {5.2}},  // shorter than a second: still one
        {2, 4, {2.5, 3.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end - c.start);
        auto got = FaceFollow::sampleTimes(c.start, c.end);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-5);
    }
}

TEST(FaceFollow, framesEachClipOnItsMiddleFaceAndCountsIt) {
    Project p;
    p.source = file("aula.mp4");
    p.clips = {clip(0, 4.2), clip(10, 11.5)};
    FakeSearch fake;
    // Clip 0: four samples, all with a face; clip 1: one sample with a face.
    fake.answers["aula.mp4"] = {FacePosition{0.3, 0.4}, FacePosition{0.4, 0.4}, FacePosition{0.6, 0.45},
                                FacePosition{0.7, 0.45}, FacePosition{0.55, 0.35}};
    AutoEdit::Faced faced = FaceFollow::reframed(p, fake.search());

    ASSERT_EQ(fake.calls.size(), 1u);  // one search for the file, all samples in order
    EXPECT_EQ(fake.calls[0].second.size(), 5u);
    EXPECT_EQ(faced.found, 2);
    const Clip& four = faced.project.clips[0];
    EXPECT_EQ(four.x, 0.6);  // the third of four, not an average
    EXPECT_EQ(four.y, 0.45);
    ASSERT_TRUE(four.track);
    EXPECT_EQ(four.track->front().t, fake.calls[0].second[0]);
    const Clip& one = faced.project.clips[1];
    EXPECT_EQ(one.x, 0.55);
    EXPECT_EQ(one.y, 0.35);
    EXPECT_FALSE(one.track);  // a single point gives no track
}

TEST(FaceFollow, clipsWithoutAFaceKeepTheirFramingAndAPreviousTrackIsReplaced) {
    Project p;
    p.source = file("aula.mp4");
    p.clips = {clip(0, 1.5), clip(2, 3.5)};
    p.clips[0].x = 0.2, p.clips[0].track = std::vector<FacePoint>{{0, 0.2, 0.5}, {1, 0.3, 0.5}};
    p.clips[1].x = 0.8, p.clips[1].track = std::vector<FacePoint>{{2, 0.8, 0.5}, {3, 0.7, 0.5}};
    FakeSearch fake;
    fake.answers["aula.mp4"] = {std::nullopt, FacePosition{0.5, 0.5}};
    AutoEdit::Faced faced = FaceFollow::reframed(p, fake.search());
    EXPECT_EQ(faced.found, 1);
    EXPECT_EQ(faced.project.clips[0], p.clips[0]);
    EXPECT_EQ(faced.project.clips[1].x, 0.5);
    EXPECT_FALSE(faced.project.clips[1].track);
}

TEST(FaceFollow, noFaceAnywhereLeavesTheProjectAsItWas) {
    Project p;
    p.source = file("aula.mp4");
    p.clips = {clip(0, 2.5), clip(3, 4)};
    p.clips[1].x = 0.7;
    FakeSearch fake;
    AutoEdit::Faced faced = FaceFollow::reframed(p, fake.search());
    EXPECT_EQ(faced.found, 0);
    EXPECT_EQ(faced.project, p);
}

TEST(FaceFollow, eachFileIsSearchedOnceForItsOwnClips) {
    Project p;
    p.source = file("aula.mp4");
    // Clips without a file play the main source; b.mp4's clip sits between them.
    p.clips = {clip(0, 1), clip(0, 2, file("b.mp4")), clip(5, 6)};
    FakeSearch fake;
    fake.answers["aula.mp4"] = {FacePosition{0.1, 0.1}, FacePosition{0.9, 0.9}};
    fake.answers["b.mp4"] = {FacePosition{0.5, 0.2}};  // one answer for two samples: the second has none
    AutoEdit::Faced faced = FaceFollow::reframed(p, fake.search());

    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[0].first, "aula.mp4");
    EXPECT_EQ(fake.calls[0].second, (std::vector<double>{0.5, 5.5}));
    EXPECT_EQ(fake.calls[1].first, "b.mp4");
    EXPECT_EQ(fake.calls[1].second, (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(faced.found, 3);
    EXPECT_EQ(faced.project.clips[0].x, 0.1);
    EXPECT_EQ(faced.project.clips[1].x, 0.5);
    EXPECT_EQ(faced.project.clips[2].x, 0.9);
}

TEST(FaceFollow, aProjectWithoutFilesSearchesNothing) {
    Project p;
    p.clips = {clip(0, 3)};
    FakeSearch fake;
    AutoEdit::Faced faced = FaceFollow::reframed(p, fake.search());
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(faced.found, 0);
}

TEST(FaceFollow, aFailedSearchEndsTheWholeCall) {
    Project p;
    p.source = file("aula.mp4");
    p.clips = {clip(0, 1), clip(0, 1, file("som.m4a"))};
    FakeSearch fake;
    fake.answers["aula.mp4"] = {FacePosition{0.5, 0.5}};
    auto search = [inner = fake.search()](const Url& f, const std::vector<double>& times) {
        if (f.lastComponent() == "som.m4a") throw TovikError("som.m4a não tem vídeo");
        return inner(f, times);
    };
    EXPECT_THROW(FaceFollow::reframed(p, search), TovikError);
}

// The early face search of the automatic edit: the clips the silence cut
// left are searched first, then a cut of them (a clip split by a retake, a
// blip gone, a clip of another file kept) is framed through the same memory
// by a search of its own.
TEST(FaceFollowAhead, aCutOfTheEarlyClipsIsFramedAsASearchAfterTheCutFramesItAndReadsOnlyNewMoments) {
    // A face that moves frame by frame (1/600 s), with none in second 3 of aula.mp4.
    std::vector<std::pair<std::string, std::vector<double>>> asked;
    FaceFollow::Search moving = [&asked](const Url& f, const std::vector<double>& times) {
        asked.emplace_back(f.lastComponent(), times);
        Answers out;
        for (double t : times) {
            const double frame = std::round(t * 600) / 600;
            if (f.lastComponent() == "aula.mp4" && frame >= 3 && frame < 4) out.push_back(std::nullopt);
            else out.push_back(FacePosition{0.1 + frame / 20, 0.5 - frame / 40});
        }
        return out;
    };
    Project early;
    early.source = file("aula.mp4");
    early.clips = {clip(0, 4.2), clip(5, 7.5), clip(9, 9.25), clip(0, 2, file("b.mp4"))};
    Project cut = early;
    cut.clips = {clip(0, 1.5), clip(2.6, 4.2), early.clips[1], early.clips[3]};

    // Two searches over one memory, as the early search and the later step
    // have: what the first read, the second does not read again.
    auto memory = FaceFollow::newMemory();
    FaceFollow::Search earlier = FaceFollow::remembering(moving, memory);
    FaceFollow::Search remembered = FaceFollow::remembering(moving, memory);
    FaceFollow::reframed(early, earlier);
    const std::size_t earlyCalls = asked.size();
    AutoEdit::Faced ahead = FaceFollow::reframed(cut, remembered);
    std::vector<std::pair<std::string, std::vector<double>>> afterCut(asked.begin() + std::ptrdiff_t(earlyCalls),
                                                                      asked.end());

    asked.clear();
    AutoEdit::Faced plain = FaceFollow::reframed(cut, moving);
    EXPECT_EQ(ahead.project, plain.project);
    EXPECT_EQ(ahead.found, plain.found);
    EXPECT_EQ(ahead.found, 3);  // the clip at 2.6–4.2 shows no face at 3.4
    // Only the two pieces of the split clip are new: aula.mp4 at 0.75 and 3.4.
    ASSERT_EQ(afterCut.size(), 1u);
    EXPECT_EQ(afterCut[0].first, "aula.mp4");
    ASSERT_EQ(afterCut[0].second.size(), 2u);
    EXPECT_NEAR(afterCut[0].second[0], 0.75, 1e-9);
    EXPECT_NEAR(afterCut[0].second[1], 3.4, 1e-9);

    // Asked again, nothing is read, faceless moments included.
    asked.clear();
    FaceFollow::reframed(cut, remembered);
    EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace tovik
