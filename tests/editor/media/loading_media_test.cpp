// The Editor over real files: lavfi videos made by the ffmpeg CLI, read
// through platform/media and the audio engine.
#include "document/json_coding.h"
#include "editor/previews.h"
#include "editor/project_files.h"
#include "editor/editor_fixture.h"
#include "platform/media/media_fixture.h"

namespace tovik::testing {
namespace {

// Inputs are encoded on the spot in folder_, the editor gets a real media reader, and a test reads
// the editor's state only once its work has ended.
class EditorMedia : public EditorTest {
protected:
    EditorServices realMedia() {
        EditorServices s = services();
        s.media = std::make_shared<StandardMedia>();
        return s;
    }

    // A video of `seconds` (small picture, a tone) made in this test's folder.
    fs::path video(const std::string& name, double seconds, bool sound = true) {
        // std::to_string writes six decimals, so 0.5 becomes "0.500000". The same text goes to the
        // tone, which keeps picture and sound equally long.
        std::string length = std::to_string(seconds);
        std::vector<std::string> argv{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f",
                                      "lavfi",  "-i",       "testsrc2=size=160x90:rate=10:duration=" + length};
        // ffmpeg ties options to the file that follows them, so this second input has to be added
        // before the codec options, which belong to the output.
        if (sound) argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + length});
        argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "10"});
        if (sound) argv.insert(argv.end(), {"-c:a", "aac", "-shortest"});
        fs::path out = folder_ / name;
        argv.push_back(out.string());
        run(argv);
        return out;
    }

    // The wait ends on success and on failure alike, so the caller checks error(). The assertion
    // here returns from this helper alone; after a time-out the test body still goes on.
    void loadAndWait(Editor& e, const fs::path& file) {
        e.files().load(Url::file(file.string()));
        ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 30000));
    }
};

TEST_F(EditorMedia, aLoadedVideoBecomesAProjectFileWithASnapshotAndANumberedTwin) {
    fs::path mov = video("Aula.mp4", 3);
    Editor& e = make(realMedia());
    loadAndWait(e, mov);
    // The streamed text is evaluated when the assertion fails, which is exactly when error() holds
    // a value to dereference.
    ASSERT_FALSE(e.error()) << *e.error();
    clock->advance(150);
    fs::path file = tovik::ProjectFiles::folder() / "Aula.darivuvazar";
    ASSERT_TRUE(fs::exists(file));
    std::string text = readText(file);
    // Checked on the raw text because decoding would hide the number. A change of the written
    // format version has to change this line too.
    EXPECT_NE(text.find("\"version\":25"), std::string::npos);
    Project saved = decode<Project>(text);
    ASSERT_EQ(saved.clips.size(), 1u);
    EXPECT_EQ(saved.clips[0].start, 0);
    // The tolerance is half a frame: at 10 frames a second one frame lasts 0.1 s.
    EXPECT_NEAR(saved.clips[0].end, 3.0, 0.05);
    EXPECT_EQ(saved.source, Url::file(mov.string()));
    ASSERT_EQ(tovik::ProjectFiles::versions(file).size(), 1u);
    // Snapshots sit in a folder named after the project file without its extension:
    // Aula.darivuvazar keeps them in .versoes/Aula.
    EXPECT_EQ(tovik::ProjectFiles::versions(file)[0].url.parent_path(), tovik::ProjectFiles::folder() / ".versoes" / "Aula");
    EXPECT_EQ(e.videoSize(), (Size{160, 90}));
    // Levels are keyed by the source's URL. About 150 values for 3 s means 50 for each second of
    // sound.
    EXPECT_NEAR(double(e.previews().levels().at(*saved.source).levels.size()), 150, 2);

    // A second editor opens the same video while the first project file exists; it must take the
    // next free name and leave that file alone.
    Editor& again = make(realMedia());
    loadAndWait(again, mov);
    EXPECT_EQ(fs::path(again.files().fileURL()->path()).filename(), "Aula 2.darivuvazar");
}

TEST_F(EditorMedia, aSilentVideoLoadsWithoutLevels) {
    fs::path mov = video("Mudo.mp4", 2, /*sound=*/false);
    Editor& e = make(realMedia());
    loadAndWait(e, mov);
    EXPECT_FALSE(e.error());
    // A silent video has no entry at all, so code that reads levels has to look the key up before
    // using it.
    EXPECT_EQ(e.previews().levels().count(Url::file(mov.string())), 0u);
    EXPECT_NEAR(e.previews().durations.at(Url::file(mov.string())), 2.0, 0.05);
}

// What is not a video never becomes a project: the start screen stays, the
// alert says why, and nothing is saved in the projects folder.
TEST_F(EditorMedia, whatIsNotAVideoIsRefusedWithItsReason) {
    fs::path picture = folder_ / "foto.png";
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=64x64", "-frames:v",
         "1", picture.string()});
    // The same PNG bytes under a video's extension: the refusal has to come from the content,
    // while the sentence still names the file as the user sees it.
    fs::path renamed = folder_ / "foto.mp4";
    fs::copy_file(picture, renamed);
    fs::path text = folder_ / "notas.mp4";
    writeText(text, "isto não é um vídeo\n");
    fs::path sound = folder_ / "som.m4a";
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", sound.string()});
    fs::path folder = folder_ / "pasta.mp4";
    fs::create_directories(folder);

    // One input for each reason, with the exact sentence expected. The path sumiu.mp4 is
    // deliberately not created.
    const std::pair<fs::path, std::string> cases[] = {
        {picture, "Não deu para abrir foto.png: é uma imagem, não um vídeo."},
        {renamed, "Não deu para abrir foto.mp4: é uma imagem, não um vídeo."},
        {text, "Não deu para abrir notas.mp4: não é um vídeo, som ou imagem que o app lê, ou está danificado."},
        {sound, "Não deu para abrir som.m4a: o arquivo não tem imagem, só som."},
        {folder_ / "sumiu.mp4", "Não deu para abrir sumiu.mp4: o arquivo não existe."},
        {folder, "Não deu para abrir pasta.mp4: é uma pasta, não um arquivo."},
    };
    for (const auto& [file, sentence] : cases) {
        SCOPED_TRACE(file.filename().string());
        // A fresh editor for each case, so neither an error nor a project can carry over from the
        // case before.
        Editor& e = make(realMedia());
        loadAndWait(e, file);
        EXPECT_EQ(e.error(), sentence);
        EXPECT_TRUE(e.project().clips.empty());
        EXPECT_FALSE(e.files().fileURL());
    }
    // The folder may be missing or empty. The existence test comes first because fs::is_empty
    // throws on a missing path.
    EXPECT_FALSE(fs::exists(tovik::ProjectFiles::folder()) && !fs::is_empty(tovik::ProjectFiles::folder()));
}

// Half a copied video still states its whole length: the project takes only
// what reads, and the notice says the file ended early.
TEST_F(EditorMedia, aVideoThatEndsBeforeItsStatedLengthIsSaidAndCutThere) {
    const fs::path whole = folder_ / "inteira.mp4";
    // The faststart flag puts the index ahead of the picture data. Without it the index would sit
    // at the end, the cut would remove it, and the half file could not state its 4 s.
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x90:rate=10:duration=4",
         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-movflags", "+faststart", whole.string()});
    const std::string bytes = readText(whole);
    const fs::path half = folder_ / "Metade.mp4";
    writeText(half, bytes.substr(0, bytes.size() / 2));
    Editor& e = make(realMedia());
    loadAndWait(e, half);
    ASSERT_FALSE(e.error()) << *e.error();
    ASSERT_EQ(e.project().clips.size(), 1u);
    // The cut is made by bytes, not by time, so the readable part is near 2 s but not exactly; the
    // bounds of 1 and 3 leave room for that.
    EXPECT_LT(e.project().clips[0].end, 3.0);
    EXPECT_GT(e.project().clips[0].end, 1.0);
    ASSERT_TRUE(e.notice());
    EXPECT_TRUE(e.notice()->starts_with("Metade.mp4 termina antes do que o arquivo diz: só ")) << *e.notice();
    EXPECT_NE(e.notice()->find(" s de 4,0 s dão para ler"), std::string::npos) << *e.notice();

    // The uncut file is the control: the notice must come from the missing part and not from the
    // way the video was encoded.
    Editor& full = make(realMedia());
    loadAndWait(full, whole);
    EXPECT_FALSE(full.notice()) << *full.notice();
    EXPECT_NEAR(full.project().clips[0].end, 4.0, 0.05);
}

TEST_F(EditorMedia, filmStripsAndThumbnailsOfRealVideosHaveTheirCounts) {
    fs::path mov = video("Longo.mp4", 45, /*sound=*/false);
    fs::path other = video("Curto.mp4", 0.5, /*sound=*/false);
    Editor& e = make(realMedia());
    Project p;
    p.source = Url::file(mov.string());
    Clip a, b, c;
    // Clips a and b leave their file unset and so play the project's source, while c names its
    // own. That makes two files, hence two strips, but three clips, hence three thumbnails.
    a.start = 0, a.end = 10;
    b.start = 12.34, b.end = 20;
    c.start = 0, c.end = 0.5, c.file = Url::file(other.string());
    p.clips = {a, b, c};
    e.setProject(p);
    clock->advance(150);
    Url longUrl = Url::file(mov.string()), shortUrl = Url::file(other.string());
    ASSERT_TRUE(spinUntil(
        [&] { return e.previews().strips().size() == 2 && e.previews().stripping.empty() && e.previews().thumbs().size() == 3; }, 60000));
    EXPECT_EQ(e.previews().strips().at(longUrl).step, 1);
    // With a step of 1 the 45 s video gives 45 frames. The half-second one is shorter than a step
    // and still gets one.
    EXPECT_EQ(e.previews().strips().at(longUrl).frames.size(), 45u);
    EXPECT_EQ(e.previews().strips().at(shortUrl).frames.size(), 1u);
    const Image& frame = e.previews().strips().at(longUrl).frames[0];
    EXPECT_LE(std::max(frame.width(), frame.height()), 96);
    // The key is the path and the clip's start in tenths of a second: b starts at 12.34, which
    // gives 123.
    const Image& thumb = e.previews().thumbs().at(mov.string() + "#123");
    EXPECT_EQ(thumb.width(), 160);
    EXPECT_EQ(thumb.height(), 90);

    // The outer optional tells whether the coroutine has finished, the inner one whether it got a
    // picture.
    std::optional<std::optional<Image>> still;
    auto body = [&]() -> QCoro::Task<> { still = co_await e.previews().quadro(b); };
    // Both the lambda and the task stay in locals: the coroutine reaches its captures through the
    // lambda object, which must outlive every suspension.
    auto task = body();
    ASSERT_TRUE(spinUntil([&] { return still.has_value(); }));
    ASSERT_TRUE(*still);
    EXPECT_EQ((*still)->width(), 160);
}

}  // namespace
}  // namespace tovik::testing
