// The export queue over the real media engine: lavfi projects exported in
// order, a failing target that neither stops the queue nor damages what was
// there, a range, the sound alone, and the cover command.
#include "editor/export_fixture.h"
#include "platform/media/asset.h"
#include "platform/media/media_fixture.h"
#include "platform/media/picture_file.h"
#include "editor/exports.h"

namespace tovik::testing {
namespace {

// Each test makes small lavfi sources in the fixture's folder, hands projects to an editor built
// by makeReal, and spins until the queue or the cover command has ended. Only then are the results
// read: job states and the editor's error from memory, the shell's list of reveals, and the
// written files through ffprobe or the media readers. The editor and the test share the shell,
// which answers where to save and records what was revealed, so its answer has to be set before
// the command that asks for it.
class ExportMedia : public ExportTest {
protected:
    // A 1.5 s portrait video with a tone, and a project of all of it.
    Project talking(const std::string& name, double seconds = 1.5) {
        // One text serves both inputs, so 1.5 becomes 1.500000 for picture and tone alike, and
        // -shortest ends the file with whichever stream stops first.
        std::string length = std::to_string(seconds);
        fs::path out = folder_ / name;
        run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=270x480:rate=30:duration=" + length, "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000:duration=" + length, "-c:v", "libx264", "-preset", "ultrafast",
             "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", out.string()});
        Project p = withClips({seconds}, out.string());
        return p;
    }
    // The shell and the media engine must be in the services before make takes them.
    Editor& makeReal() {
        EditorServices s = services();
        s.shell = shell;
        s.media = std::make_shared<StandardMedia>();
        return make(s);  // the media engine exports
    }
    // Returns void because ASSERT_TRUE leaves the function it stands in with a bare return.
    void waitIdle(Editor& e) { ASSERT_TRUE(spinUntil([&] { return idle(e); }, 120000)); }
    // Prints the bare value without key or section, and trims the line end so that it compares
    // equal to a plain word such as h264. A file with no such stream gives an empty string.
    static std::string probed(const fs::path& file, const std::string& stream, const std::string& entry) {
        std::string text = run({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                "stream=" + entry, "-of", "default=noprint_wrappers=1:nokey=1", file.string()});
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }
    std::vector<fs::path> leftovers() const {
        std::vector<fs::path> out;
        // Looks at the last extension only: a.mp4.partial counts, a.partial.mp4 does not.
        for (const auto& entry : fs::recursive_directory_iterator(folder_))
            if (entry.path().extension() == ".partial") out.push_back(entry.path());
        return out;
    }
};

TEST_F(ExportMedia, twoQueuedProjectsBecomeTwoVerticalH264MoviesInOrder) {
    Editor& e = makeReal();
    e.exports().enqueue(talking("um.mp4"), target("um-9x16.mp4"), {}, {}, false);
    e.exports().enqueue(talking("dois.mp4", 2.0), target("dois-9x16.mp4"), {}, {}, false);
    waitIdle(e);
    ASSERT_FALSE(e.error()) << *e.error();
    ASSERT_EQ(e.exports().jobs().size(), 2u);
    for (const auto& job : e.exports().jobs()) EXPECT_EQ(stateText(job.state), "done");
    fs::path one = folder_ / "um-9x16.mp4", two = folder_ / "dois-9x16.mp4";
    for (const fs::path& f : {one, two}) {
        EXPECT_EQ(probed(f, "v:0", "codec_name"), "h264");
        EXPECT_EQ(probed(f, "v:0", "width"), "1080");
        EXPECT_EQ(probed(f, "v:0", "height"), "1920");
        EXPECT_EQ(probed(f, "a:0", "codec_name"), "aac");
    }
    // Equal times pass, since two writes can fall on the same tick of the file system's clock.
    EXPECT_LE(fs::last_write_time(one), fs::last_write_time(two));
    EXPECT_NEAR(media::probe(two).duration, 2.0, 0.1);
    // One reveal for the whole queue, holding both files in the order they were queued, not one
    // reveal per job.
    ASSERT_EQ(shell->reveals.size(), 1u);
    EXPECT_EQ(shell->reveals[0], (std::vector<fs::path>{one, two}));
}

TEST_F(ExportMedia, aFailingTargetGivesItsSentenceKeepsWhatWasThereAndTheQueueGoesOn) {
    Editor& e = makeReal();
    // A plain file stands where the first target needs a folder, so that path can't be written
    // whatever the permissions.
    fs::path blocker = folder_ / "não-é-pasta";
    writeText(blocker, "um arquivo");
    fs::path old = folder_ / "antigo.mp4";
    writeText(old, "o filme anterior");
    Project broken = talking("fonte.mp4");
    // Only the source changes, to a path where nothing was made; the target stays writable, so
    // this job fails on its input and not on its output.
    broken.source = Url::file((folder_ / "sumiu.mp4").string());

    // The two failing jobs go ahead of the good one, so the third being done shows that the queue
    // went on after each failure.
    e.exports().enqueue(talking("a.mp4"), Url::file((blocker / "a.mp4").string()), {}, {}, false);
    e.exports().enqueue(broken, Url::file(old.string()), {}, {}, false);
    e.exports().enqueue(talking("b.mp4"), target("b-9x16.mp4"), {}, {}, false);
    waitIdle(e);

    ASSERT_EQ(e.exports().jobs().size(), 3u);
    EXPECT_EQ(e.exports().jobs()[0].state, ExportJob::State(ExportJob::Failed{"Não deu para gravar a.mp4: o caminho não é uma pasta. Escolha outra pasta."}));
    ASSERT_TRUE(std::holds_alternative<ExportJob::Failed>(e.exports().jobs()[1].state));
    // After two failures the editor shows the later one, with the target's name in front. The
    // sentence is taken from the job itself, so its wording is not fixed here.
    EXPECT_EQ(e.error(), "antigo.mp4: " + std::get<ExportJob::Failed>(e.exports().jobs()[1].state).message);
    EXPECT_EQ(readText(old), "o filme anterior");
    EXPECT_EQ(e.exports().jobs()[2].state, ExportJob::State(ExportJob::Done{}));
    EXPECT_EQ(probed(folder_ / "b-9x16.mp4", "v:0", "codec_name"), "h264");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExportMedia, aRangeAndTheSoundAloneAndAFileReplaced) {
    Editor& e = makeReal();
    Project p = talking("fala.mp4", 3.0);
    fs::path range = folder_ / "trecho.mp4", sound = folder_ / "fala.m4a";
    writeText(range, "o trecho anterior");
    // The pair is a start and a length: 1.0 and 1.0 give the second from 1 s to 2 s, which the
    // duration near 1.0 below confirms. Read as start and end it would be empty.
    e.exports().enqueue(p, Url::file(range.string()), std::pair{1.0, 1.0}, {}, false);
    e.exports().enqueue(p, Url::file(sound.string()), std::pair{1.0, 1.0}, {}, true);  // audio ignores the range
    waitIdle(e);
    ASSERT_FALSE(e.error()) << *e.error();
    // The target held plain text before, so a duration can be read only if the movie took its
    // place.
    EXPECT_NEAR(media::probe(range).duration, 1.0, 0.1);
    EXPECT_EQ(probed(sound, "a:0", "codec_name"), "aac");
    EXPECT_EQ(probed(sound, "v", "codec_name"), "");
    EXPECT_NEAR(media::probe(sound).duration, 3.0, 0.1);
}

TEST_F(ExportMedia, theCoverCommandWritesThePictureUnderItsLabelAndRevealsIt) {
    Editor& e = makeReal();
    e.exports().revealsExports = false;  // the cover is revealed all the same
    e.setProject(talking("capa-fonte.mp4"));
    e.setTime(0.8);
    shell->saveAnswer = folder_ / "Aula-capa.png";
    e.exports().exportCover(false);
    // Read before the event loop spins again, so the command has to set its busy text before it
    // returns.
    EXPECT_EQ(e.busy(), "Gerando a capa…");
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 60000));
    ASSERT_FALSE(e.error()) << *e.error();
    Image picture = media::readPicture(folder_ / "Aula-capa.png");
    EXPECT_EQ(picture.width(), 1080);
    EXPECT_EQ(picture.height(), 1920);
    ASSERT_EQ(shell->reveals.size(), 1u);
    EXPECT_EQ(shell->reveals[0], std::vector<fs::path>{folder_ / "Aula-capa.png"});

    shell->saveAnswer = folder_ / "não-existe" / "capa.png";
    e.exports().exportCover(false);
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 60000));
    EXPECT_EQ(e.error(), "Não deu para gravar capa.png: a pasta não existe mais. Escolha outra pasta.");
    // Still the one reveal from the first cover: a cover that fails is not revealed.
    EXPECT_EQ(shell->reveals.size(), 1u);
}

}  // namespace
}  // namespace tovik::testing
