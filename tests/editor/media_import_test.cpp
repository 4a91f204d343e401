// Bringing files into an open project: drops, added videos, media over the
// speaker, sounds, music, remixes and stitches, on fake media lengths.
#include "answering_shell.h"
#include "editor/previews.h"
#include "editor/project_files.h"
#include "editor_fixture.h"
#include "editor/media_processing.h"

namespace tovik::testing {
namespace {

class MediaImport : public EditorTest {
protected:
    // Shared with the editor's services: a test sets shell->file as the answer to the next file
    // panel, and reads panelTypes to see which kinds of file that panel offered.
    std::shared_ptr<AnsweringShell> shell = std::make_shared<AnsweringShell>();

    // Nothing has to exist at these paths, as lengths come from the table in open60.
    static Url file(const std::string& name) { return Url::file("/midia/" + name); }

    // A 60 s project on its main source.
    Editor& open60() {
        Project p;
        p.source = file("fala.mp4");
        Clip c;
        c.start = 0, c.end = 60;
        p.clips = {c};
        // Keyed by bare file name. A video with no entry, such as sumiu.mp4, counts as unreadable;
        // still pictures need none.
        media->durations = {{"fala.mp4", 60}, {"dois.mp4", 2}, {"doze.mp4", 12}, {"trinta.mp4", 30},
                            {"quatro.mp4", 4}, {"quarenta.mp4", 40}, {"longo.m4a", 90}, {"curto.m4a", 4}};
        return opened(p, servicesWith(shell));
    }
    // A failed ASSERT here returns only from this helper, so after a timeout the calling test goes
    // on to its own checks.
    void finished(Editor& e) { ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 5000)); }
};

TEST_F(MediaImport, DropOnAnOpenProjectSortsTheFilesByKind) {
    Editor& e = open60();
    // Both videos become clips, in the order dropped. Only the first picture, a.png, and the first
    // sound, curto.m4a, are used; the other pictures, the longer sound and the text file are
    // passed over without an error.
    e.files().drop({file("dois.mp4"), file("a.png"), file("doze.mp4"), file("b.jpg"), file("curto.m4a"), file("c.png"),
            file("longo.m4a"), file("notas.txt")});
    // Two operations run side by side; the newer one's end clears the label.
    ASSERT_TRUE(spinUntil([&] { return e.project().clips.size() == 3 && e.project().overlays.size() == 1; }, 5000));
    finished(e);
    ASSERT_EQ(e.project().clips.size(), 3u);
    EXPECT_EQ(e.project().clips[1].file, file("dois.mp4"));
    EXPECT_EQ(e.project().clips[2].end, 12);
    ASSERT_EQ(e.project().overlays.size(), 1u);
    EXPECT_EQ(e.project().overlays[0].media, file("a.png"));
    EXPECT_EQ(e.project().overlays[0].duration, 3);
    ASSERT_TRUE(e.project().music);
    EXPECT_EQ(e.project().music->url, file("curto.m4a"));
    EXPECT_EQ(e.project().music->volume, 0.15);
    // One step for each kind: the two videos together, the picture, and the music.
    EXPECT_EQ(steps(e), 3);
    EXPECT_FALSE(e.error());
}

// With no project open, pictures, sounds and unknown files start nothing and raise no error.
TEST_F(MediaImport, DropWithoutAProjectOpensOnlyAVideo) {
    Editor& e = make(servicesWith(shell));
    e.files().drop({file("a.png"), file("curto.m4a"), file("notas.txt")});
    EXPECT_FALSE(e.busy());
    EXPECT_FALSE(e.error());
    // A project file in capitals is not a project file.
    e.files().drop({file("velho.DARIVUVAZAR")});
    EXPECT_FALSE(e.busy());
}

TEST_F(MediaImport, MediaOverTheSpeakerLastsByKind) {
    Editor& e = open60();
    e.setTime(10);
    struct Case {
        std::string name;
        double length;
    };
    // A video keeps its own length up to 5 s, so 2 stays 2 and 12 becomes 5, while a still picture
    // gets 3 s.
    for (const Case& c : {Case{"dois.mp4", 2}, Case{"doze.mp4", 5}, Case{"foto.png", 3}}) {
        e.files().addMedia(file(c.name));
        finished(e);
        const Overlay& o = e.project().overlays.back();
        EXPECT_EQ(o.duration, c.length) << c.name;
        EXPECT_EQ(o.kind, Overlay::Kind::media);
        EXPECT_EQ(o.sourceStart, 10);
        EXPECT_EQ(o.y, 0.75);
        EXPECT_EQ(o.scale, 1.25);
        EXPECT_FALSE(o.mediaVolume);
        EXPECT_EQ(e.selection(), o.id);
    }
    e.setTime(60);  // the end of the timeline: no clip plays there
    e.files().addMedia(file("dois.mp4"));
    EXPECT_FALSE(e.busy());
    EXPECT_EQ(e.project().overlays.size(), 3u);
}

TEST_F(MediaImport, SoundFilesStopAtAMinute) {
    Editor& e = open60();
    // 90 s of sound is cut to 60, and 4 s stays whole.
    for (auto [name, length] : {std::pair{"longo.m4a", 60.0}, std::pair{"curto.m4a", 4.0}}) {
        shell->file = fs::path("/midia") / name;
        e.files().addSoundFile();
        finished(e);
        EXPECT_EQ(e.project().overlays.back().kind, Overlay::Kind::sound);
        EXPECT_EQ(e.project().overlays.back().duration, length);
    }
    EXPECT_TRUE(shell->panelTypes.back().audio);
}

// The clips go in all together or not at all: one bad file keeps dois.mp4 out too, leaving the
// single original clip. The length already read for dois.mp4 stays in the previews.
TEST_F(MediaImport, AnUnreadableVideoDropsTheBatchButKeepsEarlierLengths) {
    Editor& e = open60();
    e.files().addVideos({file("dois.mp4"), file("sumiu.mp4")});
    finished(e);
    EXPECT_EQ(e.project().clips.size(), 1u);
    EXPECT_TRUE(e.error());
    EXPECT_EQ(e.previews().durations.count(file("dois.mp4")), 1u);
}

TEST_F(MediaImport, MusicTwiceReplacesAndUndoes) {
    Editor& e = open60();
    shell->file = "/midia/curto.m4a";
    // No wait follows either call, so the music has to be in place when addMusic returns.
    e.files().addMusic();
    shell->file = "/midia/longo.m4a";
    e.files().addMusic();
    EXPECT_EQ(e.project().music->url, file("longo.m4a"));
    // Undo brings back the first track, not silence: the replacement is a step of its own.
    e.undo();
    EXPECT_EQ(e.project().music->url, file("curto.m4a"));
}

TEST_F(MediaImport, RemixLastsToTheEndAtMost) {
    Editor& e = open60();
    e.setTime(50);
    // At 50 s of a 60 s timeline 10 s are left, so the 30 s video is cut to 10 and the 4 s one
    // stays whole.
    for (auto [name, length] : {std::pair{"trinta.mp4", 10.0}, std::pair{"quatro.mp4", 4.0}}) {
        e.files().addRemix(file(name), MediaLayout::side);
        finished(e);
        EXPECT_EQ(e.project().overlays.back().duration, length);
        EXPECT_EQ(e.project().overlays.back().layout, MediaLayout::side);
    }
    // Only 0.2 s are left here, yet the overlay gets 0.5 s: the shortest length wins over the end
    // of the timeline.
    e.setTime(59.8);
    e.files().addRemix(file("foto.png"), std::nullopt);
    finished(e);
    EXPECT_EQ(e.project().overlays.back().duration, 0.5);
    EXPECT_FALSE(e.project().overlays.back().layout);

    // Without a file the call opens the panel. Pictures are offered when no layout is given but
    // not for the behind layout.
    e.files().addRemix(MediaLayout::behind);
    EXPECT_FALSE(shell->panelTypes.back().pictures);
    e.files().addRemix(std::nullopt);
    EXPECT_TRUE(shell->panelTypes.back().pictures);
}

TEST_F(MediaImport, StitchPutsAtMostFiveSecondsFirst) {
    Editor& e = open60();
    e.files().stitch(file("quarenta.mp4"));
    finished(e);
    // The second stitch goes in front of the first. The order becomes quatro.mp4 whole at 4 s,
    // quarenta.mp4 cut from 40 s to 5, then the original clip.
    e.files().stitch(file("quatro.mp4"));
    finished(e);
    ASSERT_EQ(e.project().clips.size(), 3u);
    EXPECT_EQ(e.project().clips[0].file, file("quatro.mp4"));
    EXPECT_EQ(e.project().clips[0].end, 4);
    EXPECT_EQ(e.project().clips[1].end, 5);
    EXPECT_EQ(e.notice(),
              "O começo do outro vídeo entrou antes do seu. Puxe as pontas do trecho para escolher o pedaço.");
    EXPECT_EQ(seeks(e).back(), 0);
    // Takes back only the last stitch, so the first one and the original remain.
    e.undo();
    EXPECT_EQ(e.project().clips.size(), 2u);
}

}  // namespace
}  // namespace tovik::testing

namespace tovik::testing {
namespace {

class MediaProcessing : public EditorTest {};

TEST_F(MediaProcessing, AReversedClipTurnsForwardAtOnceAndUndoes) {
    Project p;
    p.source = Url::file("/midia/fala.mp4");
    Clip c;
    c.start = 0, c.end = 2;
    // The clip plays 0 to 2 of an already reversed file, while its Reverso record keeps the range
    // it came from, 4 to 6. Turning it forward needs only that record, so no job starts, and the
    // clip loses its file and goes back to the project's source.
    c.file = Url::file("/cache/fala (reverso 1a2b3c4d).mov");
    Reverso r;
    r.start = 4, r.end = 6;
    c.reverso = r;
    p.clips = {c};
    Editor& e = opened(p);
    e.processing().toggleReverse(c.id);
    EXPECT_FALSE(e.busy());
    // A reference into the project's clips, so it is read only before the undo below changes them.
    const Clip& forward = e.project().clips[0];
    EXPECT_FALSE(forward.reverso);
    EXPECT_FALSE(forward.file);
    EXPECT_EQ(forward.start, 4);
    EXPECT_EQ(forward.end, 6);
    EXPECT_FALSE(e.notice());
    EXPECT_EQ(steps(e), 1);
    e.undo();
    EXPECT_TRUE(e.project().clips[0].reverso);
}

TEST_F(MediaProcessing, NothingToReverseOrKeyDoesNothing) {
    Project p;  // no source
    Clip c;
    c.start = 0, c.end = 2;
    p.clips = {c};
    Overlay text;
    text.kind = Overlay::Kind::text;
    p.overlays = {text};
    Editor& e = opened(p);
    // Three calls with nothing to work on: a clip with no source behind it, an id that belongs to
    // no clip, and a text overlay. Each must leave the history untouched, not add an empty step.
    // The ids of c and text still match because copying them into the project keeps the id.
    e.processing().toggleReverse(c.id);
    e.processing().toggleReverse(Uuid::random());
    e.processing().setChroma(text.id, "#00FF00", std::nullopt);  // no media
    EXPECT_FALSE(e.busy());
    EXPECT_FALSE(e.error());
    EXPECT_EQ(steps(e), 0);
}

}  // namespace
}  // namespace tovik::testing
