// `mervex --teste` on a video, as a script runs it: English espeak-ng speech
// over a portrait still, a picture and a beat track made by the test, the
// built program as a child process, AI answers from a fake Claude on
// 127.0.0.1.
#include "app/media/mervex_run.h"
#include "document/project.h"
#include "document/project_file.h"
#include "encoder_settings.h"
#include "key_forms.h"
#include "spoken_video.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <sstream>

namespace tovik::testing {
namespace {

using nlohmann::json;

const fs::path kPortrait = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

const std::vector<std::string> kSample{
    "Hello, and welcome to this short video.",
    "Today I want to show you how to cook pasta at home.",
    "Thank you for watching, and see you next time.",
};

std::vector<std::string> linesOf(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each pattern matches a whole line, in this order (other lines may stand between).
void expectInOrder(const std::string& out, const std::vector<std::string>& patterns) {
    const std::vector<std::string> lines = linesOf(out);
    std::size_t at = 0;
    for (const std::string& pattern : patterns) {
        const std::regex re(pattern);
        while (at < lines.size() && !std::regex_match(lines[at], re)) ++at;
        EXPECT_LT(at, lines.size()) << "no line " << pattern << " in order in:\n" << out;
        if (at == lines.size()) return;
        ++at;
    }
}

std::size_t wordCount(const std::string& text) {
    std::istringstream in(text);
    std::size_t n = 0;
    for (std::string w; in >> w;) n += w.front() != '[';
    return n;
}

// A value of the answer schema's shape: every property filled.
json filled(const json& schema) {
    if (!schema.is_object()) return "texto";
    if (schema.contains("enum")) return schema["enum"][0];
    if (schema.contains("anyOf")) return filled(schema["anyOf"][0]);
    std::string type;
    if (schema.contains("type")) {
        const json& t = schema["type"];
        type = t.is_array() ? t[0].get<std::string>() : t.get<std::string>();
    }
    if (type == "object") {
        json out = json::object();
        const json properties = schema.value("properties", json::object());
        for (const auto& [key, value] : properties.items()) out[key] = filled(value);
        return out;
    }
    if (type == "array") return json::array({filled(schema.value("items", json::object()))});
    if (type == "integer") return 1;
    if (type == "number") return 1.0;
    if (type == "boolean") return true;
    return "texto";
}

class TesteVideo : public MervexRun {
protected:
    // The sentences spoken over the portrait (a plain picture when
    // python3-skimage is missing), `size` "WxH".
    fs::path sample(const std::string& name, const std::vector<std::string>& sentences,
                    const std::string& size = "360x640") {
        std::string ssml = "<speak>";
        for (std::size_t i = 0; i < sentences.size(); ++i)
            ssml += (i ? "<break time=\"1500ms\"/>" : "") + sentences[i];
        ssml += "</speak>";
        const fs::path wav = folder_ / (name + ".wav");
        run({"espeak-ng", "-v", "en-us", "-m", "-w", wav.string(), ssml});
        const fs::path out = folder_ / name;
        std::vector<std::string> argv{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
        const std::string scale = "scale=" + size.substr(0, size.find('x')) + ":" + size.substr(size.find('x') + 1) +
                                  ":force_original_aspect_ratio=increase,crop=" + size.substr(0, size.find('x')) +
                                  ":" + size.substr(size.find('x') + 1) + ",fps=30";
        if (fs::exists(kPortrait))
            argv.insert(argv.end(), {"-loop", "1", "-i", kPortrait.string()});
        else
            argv.insert(argv.end(), {"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=30"});
        argv.insert(argv.end(), {"-i", wav.string(), "-shortest", "-vf", scale, "-c:v", "libx264", "-preset",
                                 "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", out.string()});
        run(argv);
        return out;
    }
    fs::path picture() { return make("foto.png", {"color=c=0x2a7f62:size=320x240"}, {"-frames:v", "1"}); }
    // A kick every half second.
    fs::path beatTrack() {
        return make("batida.m4a", {"aevalsrc=0.8*sin(2*PI*70*t)*exp(-18*mod(t\\,0.5)):s=44100:d=12"},
                    {"-c:a", "aac"});
    }
    // Claude answers every typed request from `claude`, shaped by the
    // request's own schema, with the texts of `overrides` (by the start of
    // the instructions) where given.
    void fakeClaude(std::map<std::string, std::function<json(const json& body)>> overrides) {
        claude.answer([overrides](const fake::Recorded& r) {
            const json body = json::parse(r.body);
            const std::string system = body.value("system", "");
            json value;
            bool answered = false;
            for (const auto& [start, answer] : overrides)
                if (system.starts_with(start)) value = answer(body), answered = true;
            if (!answered) value = filled(body["output_config"]["format"]["schema"]);
            const json reply = {{"id", "msg_1"},
                                {"type", "message"},
                                {"content", json::array({{{"type", "text"}, {"text", value.dump()}}})},
                                {"stop_reason", "end_turn"}};
            return fake::Reply{200, reply.dump()};
        });
        extraEnvironment = {"ANTHROPIC_API_KEY=sk-ant-teste", "MERVEX_CLAUDE_URL=" + claude.url()};
    }
    static std::string bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fake::HttpServer claude;
};

// The acceptance run: every step that needs no AI, then the save, the
// export and the summary.
TEST_F(TesteVideo, theWholeRunReportsEachStepSavesAndExportsTheEditedMovie) {
    const fs::path video = sample("amostra.mp4", kSample);
    const fs::path foto = picture();
    const fs::path beats = beatTrack();
    const fs::path movie = folder_ / "saida.mp4";
    const fs::path saved = folder_ / "projeto.darivuvazar";
    const std::vector<std::string> flags{
        "--idioma", "en-US", "--salvar", saved.string(), "--fundo", "imagem:" + foto.string(), "--tela-final",
        "@tovik", "--marca", "--zoom-chave", "--estilo", "4", "--legenda-entrada", "zoomIn", "--legenda-saida",
        "spin", "--legenda-peso", "900", "--transicao", "zoom", "--voz", "--cor-auto", "--volume-auto", "--batida",
        "--narrar", "This video was edited by a script.",
    };
    std::vector<std::string> args = flags;
    args.insert(args.end(), {"--teste", video.string(), movie.string(), foto.string(), beats.string()});
    const Finished run = mervex(args);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    expectInOrder(run.out, {
                               "Cortando silêncios…",
                               "Gerando legendas…",
                               "Cortando repetições e vícios…",
                               "Procurando o rosto…",
                               R"(rosto: .+)",
                               R"(fundo tratado em \d+\.\d s)",
                               R"(rosto em movimento: \d+ de \d+ trechos)",
                               R"(cor automática: brilho [+-]\d\.\d\d contraste .+)",
                               R"(volume automático da música: \d+%)",
                               R"(batidas: .+ → \d+ zooms)",
                               R"(narração: \d+\.\d\d s em .+)",
                               // The check-up reads the project as saved: the voice treated.
                               R"(raio-x: (✓|✗) .+( \| (✓|✗) .+)+ \| ✓ Voz tratada)",
                               R"(original \d+\.\d\ds → editado \d+\.\d\ds \| \d+ trechos \| \d+ de \d+ palavras ficaram \(\d+ com menos da metade\) \| \d+ legendas)",
                               R"(trechos: .+)",
                               R"(legendas: .+)",
                           });
    EXPECT_EQ(run.out.find("ERRO"), std::string::npos);

    // The movie: vertical H.264 with AAC, as long as the summary says.
    ASSERT_TRUE(fs::exists(movie));
    EXPECT_EQ(probed(movie, "v:0", "codec_name"), "h264");
    EXPECT_EQ(probed(movie, "v:0", "width"), "1080");
    EXPECT_EQ(probed(movie, "v:0", "height"), "1920");
    EXPECT_EQ(probed(movie, "a:0", "codec_name"), "aac");
    std::smatch edited;
    ASSERT_TRUE(std::regex_search(run.out, edited, std::regex(R"(editado (\d+\.\d\d)s)")));
    EXPECT_NEAR(probedDuration(movie), std::stod(edited[1]), 1.0 / 30 + 0.01);

    // At least half of the spoken words reach the captions.
    std::size_t spoken = 0;
    for (const auto& s : kSample) spoken += wordCount(s);
    std::smatch captions;
    ASSERT_TRUE(std::regex_search(run.out, captions, std::regex("\nlegendas: ([^\n]*)")));
    EXPECT_GE(2 * wordCount(captions[1]), spoken) << captions[1];

    // The saved project holds what the steps set.
    const Project p = readProjectFile(bytes(saved), saved);
    ASSERT_TRUE(p.background);
    EXPECT_EQ(p.background->kind, Background::Kind::image);
    EXPECT_EQ(p.background->image->path(), foto.string());
    EXPECT_EQ(p.handle, "@tovik");
    EXPECT_EQ(p.showHandle, true);
    ASSERT_FALSE(p.clips.empty());
    EXPECT_EQ(p.clips.back().card, true);
    for (std::size_t i = 1; i < p.clips.size(); ++i) EXPECT_EQ(p.clips[i].transition, Transition::zoom);
    ASSERT_TRUE(p.captionStyle);
    EXPECT_EQ(p.captionStyle->entrance, TextAnimation::zoomIn);
    EXPECT_EQ(p.captionStyle->exit, ExitAnimation::spin);
    EXPECT_EQ(p.captionStyle->weight, 900);
    EXPECT_EQ(p.font, "Impact");
    EXPECT_EQ(p.voice, true);
    EXPECT_EQ(p.language, "en-US");
    EXPECT_FALSE(p.words.empty());

    // Frames for people to look at.
    const fs::path frames = MERVEX_SNAPSHOTS_DIR;
    fs::create_directories(frames);
    for (const char* at : {"1", "3.5", "8"})
        testing::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-ss", at, "-i", movie.string(), "-frames:v", "1",
             (frames / ("teste-video-" + std::string(at) + "s.png")).string()});
}

TEST_F(TesteVideo, theAiStepsPrintTheirLinesInOrderWithoutAPeersControlCharacters) {
    const fs::path video = sample("ia.mp4", kSample, "270x480");
    const fs::path broll = folder_ / "broll";
    fs::create_directories(broll);
    const fs::path foto = picture();
    for (const char* name : {"a-praia.png", "b-mar.png", "c-sol.png"}) fs::copy_file(foto, broll / name);
    std::ofstream(broll / ".oculto") << "x";
    std::ofstream(broll / "notas.txt") << "texto";
    auto firstLine = [](const json& body) {
        const std::string user = body["messages"][0]["content"];
        const auto start = user.find("[1] ");
        const auto end = user.find('\n', start);
        return user.substr(start + 4, end == std::string::npos ? std::string::npos : end - start - 4);
    };
    fakeClaude({
        {"Você revisa legendas",
         [&](const json& body) {
             std::string line = firstLine(body);
             line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
             return json{{"lines", json::array({{{"n", 1}, {"text", line}}})}};
         }},
        {"Você escreve posts",
         [](const json&) {
             return json{{"title", "Massa \x1b[31mcaseira"}, {"caption", "Aprenda\nhoje"},
                         {"hashtags", json::array({"massa", "cozinha"})}};
         }},
        {"Você escreve o título", [](const json&) { return json{{"text", "Massa em casa"}}; }},
        {"Você edita vídeos curtos e escolhe o B-roll",
         [](const json& body) {
             // One picture to each sentence from 2 s on: earlier ones never place.
             const std::string user = body["messages"][0]["content"];
             const std::string sentences = user.substr(user.find("Frases:"));
             const std::regex line(R"(\[(\d+)\] \((\d+):(\d\d),(\d)\))");
             json pairs = json::array();
             for (std::sregex_iterator it(sentences.begin(), sentences.end(), line), end; it != end; ++it)
                 if (std::stoi((*it)[2]) * 60 + std::stoi((*it)[3]) >= 2 && pairs.size() < 3)
                     pairs.push_back({{"media", int(pairs.size()) + 1}, {"sentence", std::stoi((*it)[1])}});
             return json{{"pairs", pairs}};
         }},
    });
    // Paths relative to where the run starts: each is stored absolute, so
    // the B-roll pictures still open at the export and in the saved project.
    const fs::path movie = folder_ / "ia-saida.mp4";
    workingDirectory = folder_;
    const Finished run = mervex({"--idioma", "en-US", "--ia", "--destaques", "--zoom-chave", "--titulo-ia",
                                 "--chamada-ia", "--emojis", "--broll", "broll", "--salvar", "ia.darivuvazar",
                                 "--teste", video.filename().string(), movie.filename().string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const Project saved = readProjectFile(bytes(folder_ / "ia.darivuvazar"), folder_ / "ia.darivuvazar");
    for (const Overlay& o : saved.overlays) {
        if (o.kind != Overlay::Kind::media || !o.media) continue;
        EXPECT_EQ(fs::path(o.media->path()).parent_path(), broll) << o.media->text();
        EXPECT_TRUE(fs::exists(o.media->path())) << o.media->text();
    }
    EXPECT_EQ(saved.source, Url::file(video.string()));
    expectInOrder(run.out, {
                               "Escolhendo o gancho…",
                               R"(rosto: .*)",
                               R"(revisão: 1 frase\(s\) corrigida\(s\))",
                               R"(  [a-z]\S* → [A-Z]\S*)",
                               R"(cortes: \[.*\])",
                               R"(post: Massa \[31mcaseira \| Aprenda hoje \| #massa #cozinha)",
                               R"(mídia: a praia: .+)",
                               R"(mídia: b mar: .+)",
                               R"(mídia: c sol: .+)",
                               R"(b-roll: \[(\"[a-c]-\w+\.png @ \d+:\d\d,\d\"(, )?)*\])",
                               R"(título: Massa em casa)",
                               R"(chamada: .+)",
                               R"(original .+)",
                           });
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    const auto lines = linesOf(run.out);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("b-roll:"); }),
              1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("mídia:"); }),
              3);  // the hidden and the text file give nothing
    EXPECT_TRUE(fs::exists(movie));
}

// Runs that end early: one "ERRO:" line last, status 1, no movie; and the
// two export variants.
TEST_F(TesteVideo, failuresEndWithOneErrorLineAndTheExportsFollowTheirFlags) {
    const fs::path video = sample("curta.mp4", {"Hello there, my friends.", "Thank you for watching."}, "270x480");
    const fs::path empty = folder_ / "vazia";
    fs::create_directories(empty);
    const fs::path movie = folder_ / "curta-saida.mp4";
    const fs::path cutTable = folder_ / "cortada.cube";
    std::ofstream(cutTable) << "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1";
    struct Case {
        const char* what;
        std::vector<std::string> flags;
        std::string last;
    };
    const Case cases[] = {
        {"an empty B-roll folder", {"--broll", empty.string()}, "ERRO: A pasta não tem fotos nem vídeos"},
        {"captions in the language asked", {"--bilingue", "en"}, "ERRO: As legendas já estão nesse idioma"},
        {"a background picture that does not open", {"--fundo", "imagem:" + (folder_ / "nada.png").string()},
         "ERRO: Não deu para trocar o fundo: a imagem nada.png não abre"},
        {"an AI title with no AI", {"--titulo-ia"}, "ERRO: Nenhuma IA disponível"},
        {"a further video that does not open", {}, "ERRO: Não deu para abrir sumiu.mp4"},
        // A value flag before another flag: not a language named "--destaques".
        {"a language left out", {"--bilingue", "--destaques"}, "ERRO: Falta o valor de --bilingue."},
        {"a value flag right before --teste", {"--destaques", "--broll"}, "ERRO: Falta o valor de --broll."},
        {"a look table that is not there", {"--lut", (folder_ / "sumiu.cube").string()},
         "ERRO: A LUT sumiu.cube não existe."},
        {"a sound that does not exist", {"--som", "naoexiste"}, "ERRO: O som naoexiste não existe"},
        {"a look table cut short", {"--lut", cutTable.string()},
         "ERRO: Não deu para usar a LUT cortada.cube: esse arquivo não é uma LUT .cube 3D que o app entenda."},
        // Before the first step: no line of a step is printed.
        {"an opacity out of its range", {"--opacidade", "-5"},
         "ERRO: O valor de --opacidade precisa ser um número de 0 a 1; recebeu -5."},
        {"a format that is none", {"--formato", "0:0"},
         "ERRO: O valor de --formato precisa ser 9:16, 1:1, 4:5 ou 16:9; recebeu 0:0."},
        {"a quality that is none", {"--qualidade", "máxima"},
         "ERRO: O valor de --qualidade precisa ser alta ou normal; recebeu máxima."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--idioma", "en-US"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.insert(args.end(), {"--teste", video.string(), movie.string()});
        if (c.flags.empty()) args.insert(args.end(), {"-", "-", (folder_ / "sumiu.mp4").string()});
        const Finished run = mervex(args);
        const auto lines = linesOf(run.out);
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_TRUE(lines.back().starts_with(c.last)) << c.what << ": " << run.out;
        if (std::string_view(c.what).ends_with("range") || std::string_view(c.what).ends_with("none")) {
            EXPECT_EQ(lines.size(), 1u) << c.what << ": " << run.out;
        }
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("ERRO"); }),
                  1)
            << c.what;
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_FALSE(fs::exists(movie)) << c.what;
    }

    // --audio: the sound alone under the name given, and no summary.
    const Finished audio = mervex({"--idioma", "en-US", "--audio", "--menor", "--teste", video.string(), movie.string()});
    ASSERT_EQ(audio.status, 0) << audio.out << audio.err;
    EXPECT_EQ(audio.out.find("original "), std::string::npos) << audio.out;
    EXPECT_EQ(probed(movie, "a:0", "codec_name"), "aac");
    EXPECT_EQ(probed(movie, "v:0", "codec_name"), "");

    // --menor: HEVC.
    const Finished small = mervex({"--idioma", "en-US", "--menor", "--teste", video.string(), movie.string()});
    ASSERT_EQ(small.status, 0) << small.out << small.err;
    EXPECT_EQ(probed(movie, "v:0", "codec_name"), "hevc");
    EXPECT_NE(small.out.find("\noriginal "), std::string::npos);

    // --qualidade alta: constant quality with no rate cap.
    const Finished high = mervex({"--idioma", "en-US", "--qualidade", "alta", "--teste", video.string(), movie.string()});
    ASSERT_EQ(high.status, 0) << high.out << high.err;
    const std::string settings = fixture::x264Settings(movie);
    EXPECT_EQ(fixture::x264Setting(settings, "crf"), "18.0") << settings;
    EXPECT_EQ(fixture::x264Setting(settings, "vbv_maxrate"), "") << settings;
}

// Paths given from a sub-folder through "..": the saved project names each
// file in its normal form, so it still exports once that sub-folder's
// parent is moved away.
TEST_F(TesteVideo, aProjectSavedFromASubFolderStillExportsOnceThatFolderMoves) {
    const fs::path media = folder_ / "media";
    fs::create_directories(media);
    fs::rename(sample("plain.mp4", {"Hello there, my friends."}, "270x480"), media / "plain.mp4");
    std::ofstream(media / "look.cube") << "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    workingDirectory = folder_ / "inicio" / "sub";
    fs::create_directories(workingDirectory);
    const Finished run = mervex({"--idioma", "en-US", "--lut", "../../media/look.cube", "--salvar", "p.darivuvazar",
                                 "--teste", "../../media/plain.mp4", "saida.mp4"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string saved = bytes(workingDirectory / "p.darivuvazar");
    EXPECT_EQ(saved.find("/.."), std::string::npos) << saved;
    EXPECT_NE(saved.find(Url::file((media / "plain.mp4").string()).text()), std::string::npos);

    fs::rename(folder_ / "inicio", folder_ / "movida");
    workingDirectory = folder_;
    const fs::path movie = folder_ / "de-novo.mp4";
    const Finished again =
        mervex({"--teste", (folder_ / "movida" / "sub" / "p.darivuvazar").string(), movie.string()});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_TRUE(again.out.starts_with("projeto exportado: ")) << again.out;
    EXPECT_EQ(again.err.find("LUT"), std::string::npos) << again.err;
    EXPECT_TRUE(fs::exists(movie));
}

// A transcription server that quotes the configured key back in its refusal,
// whole or straddling the 300 bytes of its answer a message keeps: the run
// ends in its sentence, and no piece of the key is in its output or the
// log, where the refusal's detail is kept without it.
TEST_F(TesteVideo, aKeyTheSpeechServerQuotesBackIsInNeitherTheOutputNorTheLog) {
    const fs::path video = sample("fala.mp4", {"Hello there, how are you today."});
    const std::string key = "hunter2speech";
    extraEnvironment = {"MERVEX_SPEECH_API_KEY=" + key, "MERVEX_SPEECH_SERVER=whisper"};
    auto quoted = [&](std::size_t before, const std::string& filler) {
        std::string text;
        while (text.size() < 300 - before) text += filler;
        text.resize(300 - before);
        return text + key + " fim";
    };
    const std::string answers[] = {
        R"({"error":"invalid credentials hunter2speech"})",
        quoted(9, "x"),
        quoted(6, "x"),
        quoted(key.size() - 1, "ã"),
        R"({"error":")" + quoted(10, "y") + R"("})",
    };
    for (const std::string& answer : answers) {
        fs::remove(logFile());
        peer.always("/inference", {401, answer});
        Finished run = mervex({"--idioma", "pt-BR", "--teste", video.string(), (folder_ / "editado.mp4").string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find("ERRO: O servidor de transcrição recusou a chave de acesso"), std::string::npos) << run.out;
        ASSERT_FALSE(peer.requests("/inference").empty());
        std::ifstream in(logFile());
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(log.find("HTTP 401"), std::string::npos) << log;
        for (const std::string& text : {run.out, run.err, log})
            for (std::size_t at = 0; at + 6 <= key.size(); ++at)
                EXPECT_EQ(text.find(key.substr(at, 6)), std::string::npos) << answer << "\n" << text;
    }

    // A longer key quoted back in pieces, in another case or escaped.
    const std::string longKey = "Zq9Kx7-mervexSEGREDO-4471";
    extraEnvironment = {"MERVEX_SPEECH_API_KEY=" + longKey, "MERVEX_SPEECH_SERVER=whisper"};
    for (const std::string& form : quotedForms(longKey)) {
        fs::remove(logFile());
        peer.always("/inference", {401, R"({"error":"invalid credentials )" + form + R"("})"});
        Finished run = mervex({"--idioma", "pt-BR", "--teste", video.string(), (folder_ / "editado.mp4").string()});
        EXPECT_EQ(run.status, 1);
        std::ifstream in(logFile());
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(log.find("invalid credentials"), std::string::npos) << log;
        for (const std::string& text : {run.out, run.err, log}) EXPECT_EQ(runOfKey(longKey, text), "") << form << "\n" << text;
    }
}

// A Claude that quotes the key back in its failure, in any of those forms:
// the run ends in its sentence, with no run of the key in the output or the
// log.
TEST_F(TesteVideo, aKeyClaudeQuotesBackIsInNeitherTheOutputNorTheLog) {
    fs::path project = folder_ / "Aula.darivuvazar";
    Project p;
    p.source = Url::file(sample("fala.mp4", {"Hello there, how are you today."}).string());
    p.clips.push_back(Clip{});
    p.clips.back().start = 0, p.clips.back().end = 2;
    p.words = {{"Hello", 0.2, 0.5}, {"there", 0.5, 0.9}};
    std::ofstream(project) << projectFileText(p);
    const std::string key = "Zq9Kx7-mervexSEGREDO-4471-claude";
    extraEnvironment = {"ANTHROPIC_API_KEY=" + key, "MERVEX_CLAUDE_URL=" + claude.url()};
    for (const std::string& form : quotedForms(key)) {
        fs::remove(logFile());
        claude.always("/v1/messages", {500, R"({"error":{"message":"chave )" + form + R"( recusada"}})"});
        Finished run = mervex({"--teste", project.string(), (folder_ / "saida.mp4").string(), "--ia"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find("ERRO: Claude respondeu 500: chave "), std::string::npos) << run.out;
        std::ifstream in(logFile());
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(log.find("Claude respondeu 500"), std::string::npos) << log;
        for (const std::string& text : {run.out, run.err, log}) EXPECT_EQ(runOfKey(key, text), "") << form << "\n" << text;
    }
}

}  // namespace
}  // namespace tovik::testing
