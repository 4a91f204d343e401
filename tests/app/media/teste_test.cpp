// `mervex --teste` on a saved project, as a script runs it: the built
// program as a child process, over a project the test writes around a short
// made-up video.
#include "app/media/mervex_run.h"
#include "document/json_coding.h"
#include "document/project.h"
#include "document/project_file.h"
#include "spoken_video.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>

namespace tovik::testing {
namespace {

class TesteMode : public MervexRun {
protected:
    // A 3 s project cut from a 4 s video, with two captions' worth of words.
    fs::path savedProject(std::optional<Format> format = std::nullopt) {
        fs::path video = make("fonte.mp4", {"testsrc2=size=320x568:rate=25:duration=4", "sine=frequency=440:duration=4"},
                              {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
        Project p;
        p.source = Url::file(video.string());
        Clip clip;
        clip.start = 0.5, clip.end = 3.5;
        p.clips.push_back(clip);
        p.words = {{"Oi.", 0.6, 0.9}, {"tudo", 1.8, 2.1}, {"bem", 2.1, 2.4}};
        p.format = format;
        fs::path file = folder_ / "Aula.darivuvazar";
        std::ofstream(file) << projectFileText(p);
        return file;
    }
    std::string projectBytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(TesteMode, theWholeExportWritesAnH264MovieOfTheProjectAndItsLine) {
    fs::path project = savedProject();
    const std::string before = projectBytes(project);
    fs::path movie = folder_ / "saida.mp4";

    Finished run = mervex({"--teste", project.string(), movie.string()});
    EXPECT_EQ(run.out, "projeto exportado: 3.00s, 2 legendas, formato 9:16\n");
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(fs::exists(movie));
    EXPECT_EQ(probed(movie, "v:0", "codec_name"), "h264");
    EXPECT_EQ(probed(movie, "v:0", "width"), "1080");
    EXPECT_EQ(probed(movie, "v:0", "height"), "1920");
    EXPECT_NEAR(probedDuration(movie), 3.0, 0.15);
    EXPECT_EQ(projectBytes(project), before);  // the project file is never written back
}

TEST_F(TesteMode, aRangeExportsOnlyThatPartAndPrintsNothing) {
    fs::path project = savedProject(Format::square);
    fs::path movie = folder_ / "trecho.mp4";
    Finished run = mervex({"--teste", project.string(), movie.string(), "--intervalo", "1", "2.5"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(fs::exists(movie));
    EXPECT_EQ(probed(movie, "v:0", "codec_name"), "h264");
    EXPECT_EQ(probed(movie, "v:0", "width"), probed(movie, "v:0", "height"));
    EXPECT_NEAR(probedDuration(movie), 1.5, 0.15);

}

TEST_F(TesteMode, aCoverWritesAPictureAtTheTimeAndPrintsNothing) {
    fs::path project = savedProject();
    fs::path png = folder_ / "capa.png";
    Finished run = mervex({"--teste", project.string(), png.string(), "--capa", "1.5", "--titulo", "Oi", "--ia"});
    EXPECT_EQ(run.out, "");  // the cover wins over the AI printout
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(probed(png, "v:0", "codec_name"), "png");
    EXPECT_EQ(probed(png, "v:0", "width"), "1080");

    fs::path jpg = folder_ / "capa.JPEG";
    EXPECT_EQ(mervex({"--teste", project.string(), jpg.string(), "--capa", "2"}).status, 0);
    EXPECT_EQ(probed(jpg, "v:0", "codec_name"), "mjpeg");
}

TEST_F(TesteMode, theAutomaticCoverTellsItsFrameAndTitleAndWritesThePicture) {
    // A test picture without faces: the frame at min(duration / 2, 1).
    fs::path project = savedProject();
    fs::path png = folder_ / "capa-auto.png";
    peer.always("/v1/models", {200, R"({"data":[{"id":"modelo"}]})"});
    nlohmann::json title = {{"text", "Oi, tudo bem"}};
    nlohmann::json reply = {{"choices", {{{"message", {{"role", "assistant"}, {"content", title.dump()}}}}}}};
    peer.always("/v1/chat/completions", {200, reply.dump()});
    Finished run = mervex({"--teste", project.string(), png.string(), "--capa-auto"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "capa automática em 1.0 s: Oi, tudo bem\n");
    EXPECT_EQ(probed(png, "v:0", "codec_name"), "png");
}

TEST_F(TesteMode, theAutomaticCoverWithoutAnAISaysSoAndWritesNothing) {
    fs::path project = savedProject();
    fs::path png = folder_ / "capa-auto.png";
    Finished run = mervex({"--teste", project.string(), png.string(), "--capa-auto"});  // the peer has no model
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.starts_with("ERRO: Nenhuma IA disponível")) << run.out;
    EXPECT_FALSE(fs::exists(png));
}

TEST_F(TesteMode, badInputsEndWithAnErrorLineAndWriteNothing) {
    fs::path project = savedProject();
    fs::path movie = folder_ / "saida.mp4";
    fs::path damaged = folder_ / "Quebrado.darivuvazar";
    std::ofstream(damaged) << "isto não é um projeto";
    fs::path folder = folder_ / "Pasta.darivuvazar";
    fs::create_directories(folder);
    fs::path picture = make("foto.png", {"color=c=0x2a7f62:size=320x240"}, {"-frames:v", "1"});

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {"a missing project", {(folder_ / "Sumiu.darivuvazar").string(), movie.string()},
         "ERRO: O projeto Sumiu.darivuvazar não existe.\n"},
        {"a folder for a project", {folder.string(), movie.string()},
         "ERRO: O projeto Pasta.darivuvazar não é um arquivo.\n"},
        {"an output folder that does not exist", {project.string(), (folder_ / "nao" / "saida.mp4").string()},
         "ERRO: A pasta " + (folder_ / "nao").string() + " não existe.\n"},
        {"a range past the end", {project.string(), movie.string(), "--intervalo", "2", "5"},
         "ERRO: O intervalo de 2,00 s a 5,00 s fica fora do projeto, que tem 3,00 s.\n"},
        {"a reversed range", {project.string(), movie.string(), "--intervalo", "2", "1"},
         "ERRO: O intervalo precisa terminar depois de começar: de 2,00 s a 1,00 s.\n"},
        {"a range of no frame", {project.string(), movie.string(), "--intervalo", "0", "5e-324"},
         "ERRO: O intervalo precisa durar pelo menos 0,1 s: de 0,00 s a 0,00 s.\n"},
        {"a range whose end is no number", {project.string(), movie.string(), "--intervalo", "1", "x"},
         "ERRO: Os valores de --intervalo precisam ser dois números de segundos; recebeu 1 e x.\n"},
        {"a cover time that is no number", {project.string(), movie.string(), "--capa", "NaN"},
         "ERRO: O valor de --capa precisa ser um número de segundos, 0 ou mais; recebeu NaN.\n"},
        {"a cover past the end", {project.string(), movie.string(), "--capa", "1e308"},
         "ERRO: O valor de --capa precisa ser um número de 0 a 3 segundos, o tamanho do projeto; recebeu 1e+308.\n"},
        {"a video that is not there", {(folder_ / "sumiu.mp4").string(), movie.string()},
         "ERRO: Não deu para abrir sumiu.mp4: o arquivo não existe.\n"},
        {"an upper-case project extension is a video", {(folder_ / "Aula.DARIVUVAZAR").string(), movie.string()},
         "ERRO: Não deu para abrir Aula.DARIVUVAZAR: o arquivo não existe.\n"},
        {"a translation into the captions' language", {project.string(), movie.string(), "--traduzir", "pt-BR"},
         "ERRO: As legendas já estão nesse idioma\n"},
        {"a picture for the video", {picture.string(), movie.string()}, "ERRO: O arquivo foto.png não é um vídeo\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--teste"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Finished run = mervex(args);
        EXPECT_EQ(run.out, c.line) << c.what;
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_FALSE(fs::exists(movie)) << c.what;
        // The detail on standard error is Portuguese too.
        for (const char* english : {"not ", "regular", "no video", "still picture", "cover time", "range ", "flag"})
            EXPECT_EQ(run.err.find(english), std::string::npos) << c.what << "\n" << run.err;
    }

    // The AI printout with no AI: the sentence that says how to get one.
    Finished ai = mervex({"--teste", project.string(), movie.string(), "--ia"});
    EXPECT_NE(ai.out.find("\nERRO: Nenhuma IA disponível"), std::string::npos) << ai.out;
    EXPECT_EQ(ai.status, 1);

    // A file that is no project document: the decoder's own sentence.
    Finished run = mervex({"--teste", damaged.string(), movie.string()});
    EXPECT_TRUE(run.out.starts_with("ERRO: ")) << run.out;
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(movie));
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename().string().find("saida"), std::string::npos) << entry.path();
}

// A flag where --teste wants a file (the output, the media, the music) is
// refused before anything runs, with the argument it stands for; no file is
// written, and a file named like the flag is never laid over the video.
TEST_F(TesteMode, aFlagWhereAFileBelongsIsRefusedAndNothingIsWritten) {
    const fs::path project = savedProject();
    const fs::path video = folder_ / "fonte.mp4";
    workingDirectory = folder_ / "aqui";
    fs::create_directories(workingDirectory);
    std::ofstream(workingDirectory / "--fade") << "não é mídia";
    struct Case {
        std::vector<std::string> args;
        std::string sentence;
    };
    const Case cases[] = {
        {{"--idioma", "en-US", "--teste", video.string(), "--fade"}, "Falta o argumento <saída> de --teste."},
        {{"--teste", project.string(), "--intervalo", "1", "2"}, "Falta o argumento <saída> de --teste."},
        {{"--teste", project.string(), "--capa", "1.0"}, "Falta o argumento <saída> de --teste."},
        {{"--idioma", "en-US", "--teste", video.string(), "saida.mp4", "--fade"},
         "Falta o argumento <mídia> de --teste."},
        {{"--idioma", "en-US", "--teste", video.string(), "saida.mp4", "-", "--fade"},
         "Falta o argumento <música> de --teste."},
    };
    for (const Case& c : cases) {
        const Finished run = mervex(c.args);
        EXPECT_TRUE(run.out.starts_with("ERRO: " + c.sentence + "\nUso: mervex")) << run.out;
        EXPECT_EQ(run.status, 1) << c.sentence;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(workingDirectory)) names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"--fade"}) << c.sentence;
    }
}

// A look table gone or cut short since the save: the movie is written
// without it, and the run says the look was left out.
TEST_F(TesteMode, aLookTableThatDoesNotReadIsToldAndLeftOut) {
    const fs::path saved = savedProject();
    const fs::path cut = folder_ / "cortada.cube";
    std::ofstream(cut) << "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1";
    for (const fs::path& table : {folder_ / "sumiu.cube", cut}) {
        Project p = readProjectFile(projectBytes(saved));
        ColorAdjust look;
        look.lut = table.string();
        p.color = look;
        std::ofstream(saved, std::ios::trunc) << projectFileText(p);
        const fs::path movie = folder_ / "saida.mp4";
        fs::remove(movie);
        const Finished run = mervex({"--teste", saved.string(), movie.string(), "--intervalo", "0", "0.5"});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(fs::exists(movie));
        EXPECT_NE(run.err.find("A LUT " + table.filename().string() + " não pôde ser lida e ficou fora do vídeo."),
                  std::string::npos)
            << run.err;
    }
}

// The video swapped for a shorter one after the project was saved: the run
// names the file and the stretch it lacks, and never says it exported.
TEST_F(TesteMode, aVideoShorterThanItsClipsEndsWithAnErrorNamingIt) {
    fs::path project = savedProject();  // plays 0.5–3.5 s of fonte.mp4
    make("fonte.mp4", {"testsrc2=size=320x568:rate=25:duration=2"},
         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    fs::path movie = folder_ / "saida.mp4";
    Finished run = mervex({"--teste", project.string(), movie.string()});
    EXPECT_EQ(run.out,
              "ERRO: fonte.mp4 não tem imagem de 2,00 s a 3,50 s, trecho que o projeto usa; o arquivo mudou ou "
              "ficou mais curto.\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(movie));
}

// Clips shorter than a frame make a movie whose length is not the edit's
// own: the line tells the length of the file written.
TEST_F(TesteMode, theLineTellsTheLengthTheFileHolds) {
    fs::path project = savedProject();
    Project p = readProjectFile(projectBytes(project));
    p.clips.clear();
    for (int i = 0; i < 500; ++i) {
        Clip clip;
        clip.start = 0.5 + i * 0.004, clip.end = clip.start + 0.0005;
        p.clips.push_back(clip);
    }
    std::ofstream(project, std::ios::trunc) << projectFileText(p);
    fs::path movie = folder_ / "saida.mp4";
    Finished run = mervex({"--teste", project.string(), movie.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string prefix = "projeto exportado: ";
    ASSERT_TRUE(run.out.starts_with(prefix)) << run.out;
    const double told = std::stod(run.out.substr(prefix.size()));
    EXPECT_NEAR(told, probedDuration(movie), 0.005) << run.out;
    EXPECT_GT(std::abs(told - p.duration()), 0.01) << "the clips' sum would have done";
}

}  // namespace
}  // namespace tovik::testing

namespace tovik::testing {
namespace {

// A wide source in the vertical frame with the blurred background, colour
// saturation 0 and one effect: the margins are a blurred copy of the picture,
// not black, and every pixel is grey.
TEST_F(TesteMode, aBlurredBackgroundGreyAndAnEffectAreInTheMovie) {
    fs::path video = make("largo.mp4", {"testsrc2=size=640x360:rate=25:duration=2,noise=alls=60:allf=t+u", "sine=frequency=440:duration=2"},
                          {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    Project p;
    p.source = Url::file(video.string());
    Clip clip;
    clip.start = 0, clip.end = 2;
    clip.effect = VideoEffect::vignette;
    p.clips.push_back(clip);
    p.blur = true;
    ColorAdjust grey;
    grey.saturation = 0;
    p.color = grey;
    fs::path project = folder_ / "Cinza.darivuvazar";
    std::ofstream(project) << projectFileText(p);
    fs::path movie = folder_ / "cinza.mp4";
    Finished exported = mervex({"--teste", project.string(), movie.string()});
    ASSERT_EQ(exported.status, 0) << exported.out;

    // One frame as 8-bit RGB, 1080 × 1920.
    fs::path raw = folder_ / "quadro.rgb";
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-ss", "1", "-i", movie.string(), "-frames:v", "1",
         "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string()});
    std::ifstream in(raw, std::ios::binary);
    std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(pixels.size(), std::size_t(1080) * 1920 * 3);
    auto at = [&](int x, int y) {
        const unsigned char* px = reinterpret_cast<const unsigned char*>(pixels.data()) + (std::size_t(y) * 1080 + x) * 3;
        return std::array<int, 3>{px[0], px[1], px[2]};
    };
    int greyish = 0, total = 0;
    double marginLight = 0;
    for (int y = 20; y < 1920; y += 97)
        for (int x = 20; x < 1080; x += 89) {
            auto c = at(x, y);
            ++total;
            if (std::abs(c[0] - c[1]) <= 6 && std::abs(c[1] - c[2]) <= 6) ++greyish;
        }
    // The content is 1080 × 607.5 in the middle; the top margin is above y 656.
    for (int y = 100; y < 600; y += 50)
        for (int x = 40; x < 1080; x += 100) marginLight += at(x, y)[1];
    EXPECT_EQ(greyish, total);
    EXPECT_GT(marginLight / (10 * 11), 20);  // a dark but lit copy, not black
    // Blurred: neighbouring pixels of the margin differ far less than those
    // of the sharp picture in the middle.
    auto roughness = [&](int y) {
        double sum = 0;
        for (int x = 40; x < 1040; x += 2) sum += std::abs(at(x, y)[1] - at(x + 2, y)[1]);
        return sum / 500;
    };
    const double margin = (roughness(300) + roughness(1600)) / 2, picture = (roughness(900) + roughness(1000)) / 2;
    EXPECT_LT(margin * 4, picture) << margin << " " << picture;
}

// Hostile projects, each the size that once took minutes or gigabytes: the
// run ends in the bound's sentence as the project is read, writes nothing,
// and stays far from the memory the edit would have taken. The files are
// written as a stream, so that this process stays small: a child started
// from it counts its size as its own first peak.
TEST_F(TesteMode, hostileSizesEndInTheirSentenceWithinBoundedMemory) {
    const fs::path saved = savedProject();
    const std::string base = projectBytes(saved);
    ASSERT_EQ(base.back(), '}');
    struct Case {
        const char* what;
        std::function<void(std::ostream&)> fields;  // written after the project's own
        std::string sentence;
    };
    // Record ids, one for each number, and a text overlay's whole record.
    auto id = [](int n) {
        char text[37];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
        return std::string(text);
    };
    auto overlay = [&](int n, const std::string& text, std::optional<double> size = std::nullopt) {
        Overlay o;
        o.id = *Uuid::parse(id(n));
        o.text = text;
        o.size = size;
        return jsonText(toJson(o));
    };
    const Case cases[] = {
        {"a megabyte of text", [&](std::ostream& out) {
             out << R"(,"overlays":[)" << overlay(0, std::string(1 << 20, 'x')) << "]";
         }, "O texto da camada 1 é longo demais."},
        {"a text size of ten million", [&](std::ostream& out) {
             out << R"(,"overlays":[)" << overlay(0, "Oi", 1e7) << "]";
         }, "A camada 1 está com um tamanho que não dá para desenhar."},
        {"a million words", [](std::ostream& out) {
             out << R"(,"words":[)";
             for (int i = 0; i < 1000000; ++i) out << (i ? "," : "") << R"({"text":"a","start":1,"end":1.1})";
             out << "]";
         }, "O projeto tem palavras demais: mais de 200 mil."},
        {"a hundred thousand overlays", [&](std::ostream& out) {
             out << R"(,"overlays":[)";
             std::string one = overlay(0, "Oi");
             const std::size_t at = one.find(id(0));
             for (int i = 0; i < 100000; ++i) out << (i ? "," : "") << one.replace(at, 36, id(i));
             out << "]";
         }, "O projeto tem camadas demais: mais de 5 mil."},
        {"a millionth of the speed", [&](std::ostream& out) {
             out << R"(,"clips":[{"id":")" << id(0) << R"(","start":0.5,"end":3.5,"speed":1e-6}])";
         }, "O trecho 1 está com uma velocidade que não dá para exportar; escolha uma entre 0,1× e 10×."},
        {"a clip ending at 1e308", [&](std::ostream& out) {
             out << R"(,"clips":[{"id":")" << id(0) << R"(","start":0.5,"end":1e308}])";
         }, "O trecho 1 termina depois do fim de fonte.mp4, a mais de 24 horas dele; ajuste ou apague esse trecho."},
        // Once silently left out of a movie of the first clip alone.
        {"a second clip starting at -1e9", [&](std::ostream& out) {
             out << R"(,"clips":[{"id":")" << id(0) << R"(","start":0.5,"end":1.5},{"id":")" << id(1)
                 << R"(","start":-1e9,"end":2}])";
         }, "O trecho 2 começa antes do início de fonte.mp4, a mais de 24 horas dele; ajuste ou apague esse trecho."},
    };
    for (const Case& c : cases) {
        const fs::path file = folder_ / "Hostil.darivuvazar", movie = folder_ / "hostil.mp4";
        {
            // The hostile field stands in place of the project's own (a
            // repeated key would be refused before anything is read).
            std::ostringstream fields;
            c.fields(fields);
            const std::string extra = fields.str();
            const std::string key = extra.substr(2, extra.find('"', 2) - 2);
            nlohmann::json without = nlohmann::json::parse(base);
            without.erase(key);
            const std::string rest = without.dump();
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << rest.substr(0, rest.size() - 1) << extra << "}";
        }
        Finished run = mervex({"--teste", file.string(), movie.string()});
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.out, "ERRO: " + c.sentence + "\n") << c.what;
        EXPECT_FALSE(fs::exists(movie)) << c.what;
        EXPECT_LT(run.peakMB, 1024) << c.what;
        std::printf("%s: peak %.0f MB\n", c.what, run.peakMB);
    }
    // Larger than any project file can be: refused before it is read.
    const fs::path big = folder_ / "Grande.darivuvazar";
    std::ofstream(big) << "{";
    fs::resize_file(big, std::uintmax_t(70) << 20);
    Finished run = mervex({"--teste", big.string(), (folder_ / "grande.mp4").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "ERRO: Não deu para abrir Grande.darivuvazar: o arquivo é grande demais.\n");
    EXPECT_LT(run.peakMB, 200);
}

// A value of 30,000 letters, wherever it comes from, ends the run in its
// sentence (never in a crash) with the value cut to a readable length.
TEST_F(TesteMode, aValueOfAnyLengthEndsInASentenceWithTheValueCut) {
    const fs::path saved = savedProject();
    const fs::path movie = folder_ / "saida.mp4";
    const std::string letters(30000, 'a');
    Project withText = readProjectFile(projectBytes(saved), saved);
    Overlay text;
    text.sourceStart = 1;
    text.duration = 1;
    text.text = "Oi";
    withText.overlays = {text};
    nlohmann::json named = nlohmann::json::parse(projectFileText(withText, saved));
    named["overlays"][0]["animation"] = letters;
    const fs::path animation = folder_ / "Animacao.darivuvazar";
    std::ofstream(animation) << named.dump();

    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool cut;  // the value is in the sentence, cut
    };
    const Case cases[] = {
        {"a flag's value", {saved.string(), movie.string(), "--traduzir", letters}, false},
        {"a project's enumeration", {animation.string(), movie.string()}, true},
        {"a path", {(folder_ / (letters + ".darivuvazar")).string(), movie.string()}, true},
        {"a video's path", {(folder_ / (letters + ".mp4")).string(), movie.string()}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--teste"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Finished run = mervex(args);
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.err.substr(0, 2000);
        EXPECT_TRUE(run.out.starts_with("ERRO: ")) << c.what << run.out.substr(0, 300);
        EXPECT_LT(run.out.size(), 600u) << c.what << run.out.substr(0, 300);
        if (c.cut) {
            EXPECT_NE(run.out.find("aaaa…aaaa"), std::string::npos) << c.what << run.out;
        }
    }
}

// A media file that is not there is said in Portuguese, on both outputs; a
// kernel file that would never end is refused at once; so is a folder given
// for a look table, before the source is read.
TEST_F(TesteMode, aSourceOrLookTableThatIsNoRegularFileIsRefusedInPortuguese) {
    const std::string movie = (folder_ / "saida.mp4").string();
    const fs::path looks = folder_ / "Looks";
    fs::create_directories(looks);
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"--teste", (folder_ / "sumiu.mp4").string(), movie},
         "ERRO: Não deu para abrir sumiu.mp4: o arquivo não existe.\n"},
        {{"--teste", "/proc/kmsg", movie}, "ERRO: Não deu para abrir kmsg: não é um arquivo comum.\n"},
        {{"--teste", "/proc/self/status", movie}, "ERRO: Não deu para abrir status: não é um arquivo comum.\n"},
        {{"--teste", "/dev/zero", movie}, "ERRO: Não deu para abrir zero: não é um arquivo comum.\n"},
        {{"--lut", looks.string(), "--teste", (folder_ / "sumiu.mp4").string(), movie},
         "ERRO: Não deu para usar a LUT Looks: esse arquivo não é uma LUT .cube 3D que o app entenda.\n"},
    };
    for (const Case& c : cases) {
        const Finished run = mervex(c.args);
        EXPECT_EQ(run.out, c.line);
        EXPECT_EQ(run.status, 1);
        for (const char* english : {"regular", "not "})
            EXPECT_EQ(run.err.find(english), std::string::npos) << c.line << run.err;
    }
}

// An overlay whose file is not a readable medium is said and left out; the
// rest of the movie is written.
TEST_F(TesteMode, anOverlayThatDoesNotReadIsToldAndLeftOut) {
    const fs::path saved = savedProject();
    const fs::path notMovie = folder_ / "clipe.mp4";
    const fs::path notPicture = folder_ / "foto.png";
    std::ofstream(notMovie) << "isto não é um vídeo";
    std::ofstream(notPicture) << "isto não é uma imagem";
    const fs::path sound = make("som.mp4", {"sine=frequency=300:duration=2"}, {"-c:a", "aac"});
    Project p = readProjectFile(projectBytes(saved));
    for (const fs::path& file : {notMovie, notPicture, sound}) {
        Overlay o;
        o.kind = Overlay::Kind::media, o.media = Url::file(file.string()), o.sourceStart = 1, o.duration = 1;
        o.layout = MediaLayout::window;
        p.overlays.push_back(o);
    }
    std::ofstream(saved, std::ios::trunc) << projectFileText(p);
    const fs::path movie = folder_ / "saida.mp4";
    const Finished run = mervex({"--teste", saved.string(), movie.string(), "--intervalo", "0", "2"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(movie));
    for (const std::string& sentence : {std::string("O vídeo sobreposto clipe.mp4 não pôde ser aberto e ficou fora do vídeo."),
                                        std::string("A imagem foto.png não pôde ser aberta e ficou fora do vídeo."),
                                        std::string("O vídeo sobreposto som.mp4 não tem imagem e ficou fora do vídeo.")})
        EXPECT_NE(run.err.find(sentence), std::string::npos) << sentence << "\n" << run.err;
}

}  // namespace
}  // namespace tovik::testing
