/*
 * Runs the timeline's marker, split, podcast layout, visual preset, zoom and end card commands and
 * checks what each does to the project. A test opens an editor on clips of given lengths, may
 * prepare markers, words or cuts through Editor::change, then calls the command. It reads the
 * outcome from the project, the notice or error text and the count of undo steps. Where
 * preparation must stay out of that count, stepsFromHere is called after it and before the
 * command.
 */
#include "editor_fixture.h"
#include "editor/caption_editing.h"
#include "editor/timeline.h"

namespace tovik::testing {
namespace {

// With the default lengths the cuts lie at 2 and 5 and the end at 9; the times used in the tests
// are chosen against those numbers.
class MarkerCommands : public EditorTest {
protected:
    // Clips of 2, 3 and 4 s playing the source straight, so source and
    // timeline times agree until something is cut.
    Editor& editing(std::vector<double> lengths = {2, 3, 4}) { return opened(withClips(std::move(lengths))); }
    // Takes source times and stores them in the order given, which lets a test set up an unsorted
    // list.
    void markAt(Editor& e, std::vector<double> times) {
        e.change([&](Project& p) {
            // emplace replaces a list that is already there, so the project ends up with exactly
            // the given markers.
            p.markers.emplace();
            for (double t : times) p.markers->push_back(Marker{Uuid::random(), t, std::nullopt});
        });
        // Placing the markers is preparation: a following steps(e) counts from here.
        stepsFromHere(e);
    }
    // Gives the markers as the timeline shows them, in timeline time. This can differ from
    // project().markers, which holds source times and also keeps markers whose moment has been cut
    // out.
    static std::vector<double> timesOf(const Editor& e) {
        std::vector<double> times;
        for (const auto& m : e.timeline().markerTimes()) times.push_back(m.t);
        return times;
    }
};

TEST_F(MarkerCommands, theMarkerKeyAddsThenRemovesAndANearbyPressAddsAnother) {
    Editor& e = editing();
    e.setTime(1.5);
    e.timeline().toggleMarker();
    EXPECT_EQ(e.notice(), "Marcador em 0:01,5");
    ASSERT_EQ(timesOf(e), std::vector<double>{1.5});
    // The first clip plays 0–2 straight from the source, so the stored source time is the same
    // 1.5.
    EXPECT_EQ(e.project().markers->front().sourceTime, 1.5);

    e.setNotice(std::nullopt);
    e.timeline().toggleMarker();
    // Removing the last marker leaves the field without a value, not with an empty list.
    EXPECT_FALSE(e.project().markers);
    EXPECT_FALSE(e.notice());  // removing says nothing
    // Adding and removing are one undo step each.
    EXPECT_EQ(steps(e), 2);

    e.timeline().toggleMarker();
    e.setTime(1.7);  // 0.2 s away: a second marker
    e.timeline().toggleMarker();
    EXPECT_EQ(timesOf(e), (std::vector<double>{1.5, 1.7}));
    e.setTime(1.6);  // within 0.15 s of both: the earlier one goes
    e.timeline().toggleMarker();
    EXPECT_EQ(timesOf(e), std::vector<double>{1.7});
}

TEST_F(MarkerCommands, noMarkerPastTheEnd) {
    Editor& e = editing();
    // The clips add up to 9 s, so this is half a second beyond the last frame.
    e.setTime(9.5);
    e.timeline().toggleMarker();
    EXPECT_EQ(steps(e), 0);
    EXPECT_FALSE(e.notice());
}

TEST_F(MarkerCommands, markerTimesFollowTheTimelineSorted) {
    Editor& e = editing();
    markAt(e, {6.0, 1.0, 3.0});
    e.change([](Project& p) { std::swap(p.clips[0], p.clips[2]); });  // 5–9, 2–5, 0–2
    // After the swap, source 5–9 plays at 0–4, 2–5 at 4–7 and 0–2 at 7–9. So source 6.0 shows at
    // 1.0, 3.0 at 5.0 and 1.0 at 8.0.
    EXPECT_EQ(timesOf(e), (std::vector<double>{1.0, 5.0, 8.0}));
    EXPECT_EQ(e.project().markers->front().sourceTime, 6.0);  // storage keeps its order
}

TEST_F(MarkerCommands, aMarkerWhoseMomentIsCutOutIsKeptButNeitherShownNorUsed) {
    Editor& e = editing();
    markAt(e, {1.0, 3.0});
    // Cuts the second clip into 2–2.5 and 3.5–5, which leaves the marker at 3.0 in the gap.
    e.change([](Project& p) { p.removeRange(2.5, 3.5); });
    EXPECT_EQ(timesOf(e), std::vector<double>{1.0});
    EXPECT_EQ(e.project().markers->size(), 2u);

    e.setTime(1.5);
    // The only marker ahead of 1.5 is the hidden one, so the jump must not reach the player at
    // all.
    const size_t seeks = playerOf(e).seeks().size();
    e.timeline().jumpMarker(true);
    EXPECT_EQ(playerOf(e).seeks().size(), seeks);

    const size_t clips = e.project().clips.size();
    e.timeline().splitAtMarkers();
    // Only the marker at 1.0 splits a clip, and the notice counts that one rather than the two in
    // storage.
    EXPECT_EQ(e.project().clips.size(), clips + 1);
    EXPECT_EQ(e.notice(), "Dividido em 1 marcador");

    // The first undo takes back the split, the second the removed range. The marker at 3.0 shows
    // again because it never left the project.
    e.undo();
    e.undo();
    EXPECT_EQ(timesOf(e), (std::vector<double>{1.0, 3.0}));
}

TEST_F(MarkerCommands, jumpingSkipsAMarkerRightAtThePlayheadAndPauses) {
    Editor& e = editing();
    markAt(e, {3.0, 6.0});
    auto& player = playerOf(e);
    struct Case {
        double from;
        bool forward;
        std::optional<double> to;
    };
    // A marker 0.03 s away counts as the one the playhead is on: from 2.97 the jump forward passes
    // 3.0 and lands on 6.0. At 0.1 s it is a target again, so 2.9 goes to 3.0. Going back mirrors
    // this with 6.03 and 6.1. The last two cases have no marker left in their direction.
    for (const Case& c : {Case{2.97, true, 6.0}, Case{2.9, true, 3.0}, Case{6.03, false, 3.0},
                          Case{6.1, false, 6.0}, Case{6.0, true, std::nullopt}, Case{3.0, false, std::nullopt}}) {
        player.seek(c.from);
        // Playing at rate 1 makes the pause visible: a jump has to bring the rate to 0, and a jump
        // with no target has to leave playback running.
        player.setRate(1);
        // Taken after the seek that positions the playhead, so only a seek made by the jump can
        // raise it.
        const size_t seeks = player.seeks().size();
        e.timeline().jumpMarker(c.forward);
        if (!c.to) {
            EXPECT_EQ(player.seeks().size(), seeks) << c.from;
            EXPECT_EQ(player.rate(), 1) << c.from;
            continue;
        }
        ASSERT_EQ(player.seeks().size(), seeks + 1) << c.from;
        EXPECT_EQ(player.seeks().back(), *c.to) << c.from;
        EXPECT_EQ(player.rate(), 0) << c.from;
    }
    // Jumping moves the playhead without editing the project, so it leaves nothing to undo.
    EXPECT_EQ(steps(e), 0);
}

TEST_F(MarkerCommands, splittingAtMarkersCountsThemInTheNotice) {
    {
        Editor& e = editing();
        e.timeline().splitAtMarkers();
        // Having no markers is reported as an error, unlike the case below where markers exist but
        // split nothing.
        EXPECT_EQ(e.error(), "Ponha marcadores antes (tecla M)");
        EXPECT_EQ(steps(e), 0);
    }
    {
        Editor& e = editing();
        markAt(e, {1.0, 3.0, 6.5});
        e.timeline().splitAtMarkers();
        EXPECT_EQ(e.notice(), "Dividido em 3 marcadores");
        // The clips already started at 0, 2 and 5; the markers add 1, 3 and 6.5. The end at 9 is
        // not among the cut times.
        EXPECT_EQ(e.project().cutTimes(), (std::vector<double>{0, 1, 2, 3, 5, 6.5}));
        // Three splits are undone together.
        EXPECT_EQ(steps(e), 1);
    }
    {
        // A marker on a cut splits nothing: no step and no notice.
        Editor& e = editing();
        markAt(e, {2.0});
        e.timeline().splitAtMarkers();
        EXPECT_EQ(steps(e), 0);
        EXPECT_FALSE(e.notice());
        EXPECT_FALSE(e.error());
    }
}

TEST_F(MarkerCommands, thePodcastLayoutPutsCaptionsInTheMiddleAndLeavesThemThere) {
    Editor& e = editing();
    e.timeline().setPodcast(true);
    EXPECT_EQ(e.project().podcast, true);
    // The caption style has to hold a value before its fields are read below.
    ASSERT_TRUE(e.project().captionStyle);
    EXPECT_EQ(e.project().captionStyle->y, 0.5);
    // Only the height moves; the size stays that of a default style.
    EXPECT_EQ(e.project().captionStyle->size, CaptionStyle().size);
    e.timeline().setPodcast(false);
    EXPECT_FALSE(e.project().podcast);
    EXPECT_EQ(e.project().captionStyle->y, 0.5);
    // The layout is already off, so this call adds no step to the two made by turning it on and
    // off.
    e.timeline().setPodcast(false);
    EXPECT_EQ(steps(e), 2);
}

TEST_F(MarkerCommands, visualPresetsSetCaptionsZoomSoundsAndBar) {
    ASSERT_EQ(Timeline::visuals().size(), 3u);
    EXPECT_EQ(Timeline::visuals()[0].name, "Clássico");
    Editor& e = editing();

    e.timeline().applyVisual(2);  // Impacto: Pop, zoom, sounds, bar
    EXPECT_EQ(e.project().captionStyle, CaptionStyle::presets()[6].style);
    EXPECT_EQ(e.project().font, CaptionEditing::presetFont(6));
    // The look's zoom falls on the second clip, with the same 1.15 that the alternating zoom
    // gives.
    EXPECT_EQ(e.project().clips[1].scale, 1.15);
    EXPECT_EQ(e.project().sfx, true);
    EXPECT_EQ(e.project().progressBar, true);

    // Pop's own height reads as a caption moved off the default one: like the
    // preset buttons, the next looks keep it.
    const double popHeight = CaptionStyle::presets()[6].style.y;
    e.timeline().applyVisual(0);  // Clássico: Destaque, zoom only
    // The expected style is the default one with nothing but the height carried over from the look
    // before.
    CaptionStyle classic;
    classic.y = popHeight;
    EXPECT_EQ(e.project().captionStyle, classic);
    EXPECT_FALSE(e.project().font);
    EXPECT_EQ(e.project().clips[1].scale, 1.15);
    // A look also clears what it does not include, so the sounds and the bar from the previous
    // look go away.
    EXPECT_FALSE(e.project().sfx);
    EXPECT_FALSE(e.project().progressBar);

    e.timeline().applyVisual(1);  // Limpo: Minimalista, nothing else
    CaptionStyle clean = CaptionStyle::presets()[2].style;
    clean.y = popHeight;
    EXPECT_EQ(e.project().captionStyle, clean);
    EXPECT_EQ(e.project().font, CaptionEditing::presetFont(2));
    for (const auto& clip : e.project().clips) EXPECT_FALSE(clip.scale);
    EXPECT_EQ(steps(e), 3);

    // This look is already applied, and 3 and -1 fall outside the valid indexes 0 to 2. None of
    // the three calls may leave a step.
    e.timeline().applyVisual(1);
    e.timeline().applyVisual(3);
    e.timeline().applyVisual(-1);
    EXPECT_EQ(steps(e), 3);
}

TEST_F(MarkerCommands, keywordZoomsLandOnEmphasisedWords) {
    Editor& e = editing();
    e.change([](Project& p) {
        // No word is emphasised yet, so the first call can only ask for keywords and must not
        // edit.
        p.words = {Word{"Olha", 0.2, 0.6}, Word{"isso.", 0.6, 1.0}, Word{"Agora", 5.0, 5.5}, Word{"sim.", 5.5, 6.0}};
    });
    stepsFromHere(e);
    e.timeline().keywordZooms();
    EXPECT_EQ(e.notice(), "Destaque as palavras-chave antes (aba IA)");
    EXPECT_EQ(steps(e), 0);

    struct Case {
        std::vector<int> marked;
        std::string notice;
    };
    // The two cases cover the singular and plural notices. The second marks word 1 again, which is
    // still emphasised from the first, and adds word 2, about 4 s later, so each word gets a zoom
    // of its own.
    for (const Case& c : {Case{{1}, "1 zoom nas palavras-chave (Ctrl+Z desfaz)"},
                          Case{{1, 2}, "2 zooms nas palavras-chave (Ctrl+Z desfaz)"}}) {
        e.change([&](Project& p) {
            // Drops the zooms of the previous case so that the overlay count matches this case
            // alone.
            p.overlays.clear();
            for (int i : c.marked) p.words[size_t(i)].emphasis = true;
        });
        stepsFromHere(e);
        e.timeline().keywordZooms();
        EXPECT_EQ(e.notice(), c.notice);
        EXPECT_EQ(e.project().overlays.size(), c.marked.size());
        for (const auto& o : e.project().overlays) EXPECT_EQ(o.kind, Overlay::Kind::zoom);
        EXPECT_EQ(steps(e), 1);
    }
}

TEST_F(MarkerCommands, alternatingZoomTurnsOffWhenAnyClipHasAZoom) {
    Editor& e = editing({1, 1, 1, 1, 1});
    // The value differs from the command's own 1.15, which shows that a zoom of another size also
    // makes the command switch off.
    e.change([](Project& p) { p.clips[3].scale = 1.3; });  // a zoom set by hand
    stepsFromHere(e);
    e.timeline().alternateZoom();
    EXPECT_EQ(e.notice(), "Zoom alternado tirado");
    for (const auto& clip : e.project().clips) EXPECT_FALSE(clip.scale);

    e.timeline().alternateZoom();
    EXPECT_EQ(e.notice(), "Zoom alternado nos cortes (Ctrl+Z desfaz)");
    // The second and fourth clips are zoomed and the third between them is not.
    EXPECT_EQ(e.project().clips[1].scale, 1.15);
    EXPECT_EQ(e.project().clips[3].scale, 1.15);
    EXPECT_FALSE(e.project().clips[2].scale);
    EXPECT_EQ(steps(e), 2);
}

TEST_F(MarkerCommands, alternatingZoomWithNothingToZoomIsNoStep) {
    // The zoom begins at the second clip, so an empty project and a single clip both give it
    // nothing to change.
    for (auto lengths : {std::vector<double>{}, std::vector<double>{3}}) {
        Editor& e = editing(lengths);
        e.timeline().alternateZoom();
        EXPECT_EQ(steps(e), 0) << lengths.size();
        EXPECT_FALSE(e.notice());
    }
}

TEST_F(MarkerCommands, theEndCardComesAndGoes) {
    Editor& e = editing();
    e.timeline().toggleEndCard();
    EXPECT_EQ(e.notice(), "Tela final no fim (Ctrl+Z desfaz)");
    ASSERT_EQ(e.project().clips.size(), 4u);
    EXPECT_EQ(e.project().clips.back().card, true);
    // The three clips last 9 s and the card adds 2.5 s.
    EXPECT_NEAR(e.project().duration(), 9 + 2.5, 1e-9);

    e.timeline().toggleEndCard();
    EXPECT_EQ(e.notice(), "Tela final tirada");
    EXPECT_EQ(e.project().clips.size(), 3u);
    EXPECT_EQ(steps(e), 2);
}

TEST_F(MarkerCommands, noEndCardWithoutAFrameToHold) {
    {
        // Without clips the command does nothing and says nothing, while the zero-length clip
        // below gives an error.
        Editor& e = editing({});
        e.timeline().toggleEndCard();
        EXPECT_EQ(steps(e), 0);
        EXPECT_FALSE(e.notice());
        EXPECT_FALSE(e.error());
    }
    {
        // A last clip with no length would make the held frame's speed zero.
        allowFaultyProjects("a clip of no length is what this case guards against");
        Editor& e = editing({2, 0});
        e.timeline().toggleEndCard();
        EXPECT_EQ(steps(e), 0);
        EXPECT_FALSE(e.notice());
        EXPECT_TRUE(e.error());
        // The error must not leave a half-made card behind.
        for (const auto& clip : e.project().clips) EXPECT_FALSE(clip.card);
    }
}

}  // namespace
}  // namespace tovik::testing
