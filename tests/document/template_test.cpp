/*
 * Checks how a template is taken from one project and applied to another. Taking one turns each
 * overlay that is not a zoom and still plays into an item: the overlay plus its distance from the
 * start or the end of the timeline. Applying turns that distance into a moment of the target's
 * timeline and stores it as a source time. The tests therefore use short projects of known length
 * and compare in timeline seconds. The JSON form stands between the two steps and must lose
 * nothing.
 */
#include "document/json_coding.h"
#include "document/project.h"
#include "document/template.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace tovik {
namespace {

// Without a speed the clip plays at rate 1, so it lasts end minus start on the timeline.
Clip clip(double start, double end, std::optional<double> speed = std::nullopt) {
    Clip c;
    c.start = start, c.end = end, c.speed = speed;
    return c;
}

// `sourceStart` is in seconds of the video, not of the timeline; a cut or a speed makes the two
// differ.
Overlay overlay(Overlay::Kind kind, double sourceStart, double duration, std::string text = {}) {
    Overlay o;
    o.kind = kind, o.sourceStart = sourceStart, o.duration = duration, o.text = std::move(text);
    return o;
}

// One uncut clip at rate 1, so source and timeline times are the same number until an end card is
// added.
Project tenSeconds() {
    Project p;
    p.source = fixture::media("fala.mov");
    p.clips = {clip(0, 10)};
    return p;
}

// The offset comes before `fromEnd` here, the reverse of the order in Template::Item. The
// overlay's own start of 0 plays no part in placing: item(3, false) lands at 3 s.
Template::Item item(double offset, bool fromEnd, double duration = 2) {
    return Template::Item{overlay(Overlay::Kind::text, 0, duration, "Siga"), fromEnd, offset};
}

// Where each overlay added after the first `from` starts on the timeline.
std::vector<double> timelineStarts(const Project& p, size_t from = 0) {
    // A moment no clip plays becomes -1, so the result keeps one entry per overlay and entry i
    // belongs to overlay from + i.
    std::vector<double> out;
    for (size_t i = from; i < p.overlays.size(); ++i)
        out.push_back(p.timelineTime(p.overlays[i].sourceStart, p.overlays[i].file).value_or(-1));
    return out;
}

TEST(TemplateFromProject, anchorsOverlaysToTheNearerEndAndSkipsZoomsAndCutOnes) {
    Project p = tenSeconds();
    p.clips = {clip(0, 4), clip(6, 12)};  // 10 s; source 4 to 6 is cut out
    p.overlays = {overlay(Overlay::Kind::text, 1, 2, "um"),    overlay(Overlay::Kind::zoom, 2, 0.8),
                  overlay(Overlay::Kind::media, 7, 3),         overlay(Overlay::Kind::text, 5, 1, "cortado"),
                  overlay(Overlay::Kind::sound, 11, 1),        overlay(Overlay::Kind::card, 8.5, 1.5)};
    Template t(p);
    // Source 7 is 1 s into the second clip and plays at 4 + 1 = 5 s, equally far from both ends:
    // the tie goes to the start. Source 8.5 plays at 6.5 s and is kept as 10 − 6.5 = 3.5, so the
    // distance from the end runs to the overlay's start, not to where it finishes.
    struct Want {
        size_t overlay;
        bool fromEnd;
        double offset;
    } want[] = {{0, false, 1}, {2, false, 5}, {4, true, 1}, {5, true, 3.5}};
    // Must stop the test on a mismatch, since the loop uses the item count to index `want`.
    ASSERT_EQ(t.items.size(), std::size(want));
    for (size_t i = 0; i < t.items.size(); ++i) {
        EXPECT_EQ(t.items[i].overlay, p.overlays[want[i].overlay]) << i;  // same id, times and style
        EXPECT_EQ(t.items[i].fromEnd, want[i].fromEnd) << i;
        EXPECT_DOUBLE_EQ(t.items[i].offset, want[i].offset) << i;
    }
}

TEST(TemplateFromProject, takesLookMusicAndEndCard) {
    Project p = fixture::fullProject();
    Template t(p);
    EXPECT_EQ(t.look, Look(p));
    EXPECT_EQ(t.music, p.music);
    EXPECT_EQ(t.endCard, std::nullopt);  // its clips hold card false, never true

    // Zooms give no items, but the end card is still noted. A project without one gives nullopt,
    // not false.
    Project zoomsOnly = tenSeconds();
    zoomsOnly.overlays = {overlay(Overlay::Kind::zoom, 1, 0.8), overlay(Overlay::Kind::zoom, 6, 0.8)};
    zoomsOnly.toggleEndCard(2.5, 1.0 / 30);
    Template z(zoomsOnly);
    EXPECT_TRUE(z.items.empty());
    EXPECT_EQ(z.endCard, true);
    EXPECT_EQ(z.music, std::nullopt);
    EXPECT_EQ(Template(Project{}).endCard, std::nullopt);
}

TEST(TemplateApply, placesItemsFromTheStartOrTheEndClampedIntoTheTimeline) {
    // On 10 s, a 5 s item at 9 s is cut to the 1 s left. One at 25 s is pulled back to 9.9 s, so
    // 0.1 s of it still shows. One 25 s before the end would start at −15 s and is moved to 0.
    struct Case {
        const char* label;
        Template::Item item;
        double at;        // timeline time of the placed overlay
        double duration;  // its length after placing
    } cases[] = {
        {"from the start", item(3, false), 3, 2},
        {"from the end", item(4, true), 6, 2},
        {"cut at the end", item(9, false, 5), 9, 1},
        {"start past the end", item(25, false), 9.9, 0.1},
        {"end past the start", item(25, true), 0, 2},
        {"negative offset", item(-3, false), 0, 2},
    };
    for (const auto& c : cases) {
        Project p = tenSeconds();
        Template t;
        t.items = {c.item};
        t.apply(p);
        ASSERT_EQ(p.overlays.size(), 1u) << c.label;
        EXPECT_NEAR(timelineStarts(p)[0], c.at, 1e-9) << c.label;
        EXPECT_NEAR(p.overlays[0].duration, c.duration, 1e-9) << c.label;
        EXPECT_EQ(p.overlays[0].file, std::nullopt) << c.label;
        // The placed copy gets its own id, so applying a template again never puts the same id in
        // a project twice.
        EXPECT_NE(p.overlays[0].id, c.item.overlay.id) << c.label;
    }
}

TEST(TemplateApply, addsTheEndCardBeforePlacingAndOnlyOnce) {
    Project p = tenSeconds();
    Template t;
    t.endCard = true;
    // With the 2.5 s card in place this lands at 12.5 − 1 = 11.5 s; placed before the card it
    // would land at 9 s. Its 3 s are cut to the 1 s left.
    t.items = {item(1, true, 3)};
    t.apply(p);
    ASSERT_EQ(p.clips.size(), 2u);
    EXPECT_EQ(p.clips[1].card, true);
    EXPECT_NEAR(p.duration(), 12.5, 1e-9);
    ASSERT_EQ(p.overlays.size(), 1u);
    // Placed at 11.5 s, inside the end card, which holds the last 1/30 s.
    auto at = p.sourceTime(11.5);
    ASSERT_TRUE(at);
    EXPECT_DOUBLE_EQ(p.overlays[0].sourceStart, at->time);
    // The card stretches 1/30 s of source over 2.5 s, so 1.5 s into it is only 0.02 s further in
    // the source.
    EXPECT_NEAR(p.overlays[0].sourceStart, 10 - 1.0 / 30 + 1.5 * (1.0 / 30) / 2.5, 1e-9);
    EXPECT_NEAR(p.overlays[0].duration, 1, 1e-9);

    // The card is found and not added again, so the end stays at 12.5 s and the second overlay
    // lands on the first one's source time. Overlays do add up.
    t.apply(p);
    EXPECT_EQ(p.clips.size(), 2u);
    ASSERT_EQ(p.overlays.size(), 2u);
    EXPECT_NE(p.overlays[0].id, p.overlays[1].id);
    EXPECT_EQ(p.overlays[0].sourceStart, p.overlays[1].sourceStart);

    // A template without an end card leaves one in place.
    Template none;
    none.apply(p);
    EXPECT_EQ(p.clips.size(), 2u);
}

// Without clips there is no timeline to place items on and no last moment to hold as a card, so
// both are skipped without an error.
TEST(TemplateApply, onAProjectWithoutClipsAddsNoOverlay) {
    Project p;
    Template t;
    t.endCard = true;
    t.items = {item(0, false), item(0, true)};
    t.apply(p);
    EXPECT_TRUE(p.overlays.empty());
    EXPECT_TRUE(p.clips.empty());
}

TEST(TemplateApply, musicIsReplacedOnlyWhenTheTemplateHasSome) {
    Project p = tenSeconds();
    p.music = Music{fixture::media("minha.m4a"), 0.3, std::nullopt, std::nullopt};
    Template t;
    // The template has no music yet, which means "leave the project's alone", not "remove it".
    t.apply(p);
    EXPECT_EQ(p.music->url, fixture::media("minha.m4a"));
    t.music = Music{fixture::media("modelo.m4a"), 0.2, true, 4};
    t.apply(p);
    EXPECT_EQ(p.music, t.music);
}

TEST(Template, takenFromOneProjectAndAppliedToAnother) {
    // Source: 20 s of its main video, two pieces, a title near the start and
    // a call to action near the end.
    Project from;
    from.source = fixture::media("origem.mov");
    from.clips = {clip(0, 10), clip(20, 30)};
    from.music = Music{fixture::media("trilha.m4a"), 0.25, true, std::nullopt};
    from.format = Format::square, from.handle = "@tovik", from.font = "Impact";
    Overlay title = overlay(Overlay::Kind::text, 2, 3, "Três *dicas*");
    title.color = "#FFD400";
    Overlay action = overlay(Overlay::Kind::media, 27, 3);
    action.media = fixture::media("assine.png");
    from.overlays = {title, overlay(Overlay::Kind::zoom, 5, 0.8), action, overlay(Overlay::Kind::text, 15, 1)};

    Template made(from);
    // The zoom is dropped for its kind, the text at 15 because source 10 to 20 is cut. Source 27
    // plays at 10 + 7 = 17 s, 3 s before the end.
    ASSERT_EQ(made.items.size(), 2u);

    // Through its file form, as the editor keeps it.
    Template read = decode<Template>(encode(made));
    EXPECT_EQ(read, made);

    // Target: 14 s of another video: 0–8 s, then 10–22 s played twice as fast.
    Project to;
    to.source = fixture::media("destino.mov");
    to.clips = {clip(0, 8), clip(10, 22, 2)};
    to.words = {Word{"Oi", 0.2, 0.5}};
    to.overlays = {overlay(Overlay::Kind::text, 1, 1, "já estava")};
    to.language = "en";
    const Project before = to;
    read.apply(to);

    EXPECT_EQ(Look(to), Look(from));
    EXPECT_EQ(to.music, from.music);
    EXPECT_EQ(to.clips, before.clips);
    EXPECT_EQ(to.words, before.words);
    EXPECT_EQ(to.language, "en");
    ASSERT_EQ(to.overlays.size(), 3u);
    EXPECT_EQ(to.overlays[0], before.overlays[0]);

    // The title keeps its 2 s from the start; the call to action its 3 s
    // before the end (14 − 3 = 11 s, source 10 + 3 × 2 = 16).
    std::vector<double> starts = timelineStarts(to, 1);
    EXPECT_NEAR(starts[0], 2, 1e-9);
    EXPECT_NEAR(starts[1], 11, 1e-9);
    EXPECT_NEAR(to.overlays[2].sourceStart, 16, 1e-9);
    EXPECT_EQ(to.overlays[1].text, "Três *dicas*");
    EXPECT_EQ(to.overlays[1].color, "#FFD400");
    EXPECT_EQ(to.overlays[2].media, fixture::media("assine.png"));
    // The two copies share an id neither with each other, nor with the overlay already there, nor
    // with the overlays they were made from.
    std::set<Uuid> ids = {to.overlays[0].id, to.overlays[1].id, to.overlays[2].id, title.id, action.id};
    EXPECT_EQ(ids.size(), 5u);
}

TEST(Template, jsonNeedsLookAndItemsAndEveryItemKey) {
    Template t;
    // Absent values are left out when writing, and a null reads the same as a missing key.
    EXPECT_EQ(encode(t), R"({"look":{},"items":[]})");
    EXPECT_EQ(decode<Template>(R"({"look":{},"items":[],"endCard":null})"), t);
    EXPECT_THROW(decode<Template>(R"({"items":[]})"), DecodeError);
    EXPECT_THROW(decode<Template>(R"({"look":{}})"), DecodeError);
    // 1e400 does not fit a double. Even under a key the template does not use, it makes the whole
    // text fail.
    EXPECT_THROW(decode<Template>(R"({"look":{},"items":[],"n":1e400})"), DecodeError);
    // Very deep nesting must end in the same error and not exhaust the stack.
    EXPECT_THROW(decode<Template>(R"({"look":{},"items":[],"n":)" + std::string(200000, '[')), DecodeError);

    t.endCard = true;
    t.items = {item(1.5, true)};
    Json j = toJson(t);
    EXPECT_EQ(j["endCard"], true);
    EXPECT_EQ(j["items"][0]["fromEnd"], true);
    EXPECT_EQ(j["items"][0]["offset"], 1.5);
    EXPECT_EQ(fromJson<Template>(j), t);
    // Each round starts from a full copy, so the error can only come from the one key taken out.
    for (const char* key : {"overlay", "fromEnd", "offset"}) {
        Json missing = j;
        missing["items"][0].erase(key);
        EXPECT_THROW(fromJson<Template>(missing), DecodeError) << key;
    }
}

}  // namespace
}  // namespace tovik
