/*
 * Holds checkProjectBounds to its limits: each table row alters a plain project and expects either
 * acceptance or one exact Portuguese sentence. Many rows come in pairs, one at the limit and one
 * just past it, so a bound that shifts by one is noticed. The remaining tests follow the same
 * bounds through files, where readProjectFile refuses what is too large, and through heldWords,
 * which splits an overlong word so that the project holding it can be saved and read again.
 */
#include "document/project_limits.h"

#include "document/project.h"
#include "document/project_file.h"
#include "document/tovik_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tovik {
namespace {

// A minute of one source in one clip, with a word and a text.
Project plain() {
    Project p;
    p.source = Url::file("/videos/aula.mp4");
    Clip c;
    c.start = 0;
    c.end = 60;
    p.clips = {c};
    p.words = {Word{"Oi", 0, 0.4}};
    Overlay o;
    o.text = "Título";
    p.overlays = {o};
    return p;
}

// `count` media layers of `file` from source second 0, `seconds` long.
std::vector<Overlay> movies(const std::string& file, std::size_t count, double seconds) {
    Overlay o;
    o.kind = Overlay::Kind::media;
    // With the kind always media, it is the file name that tells a movie from a picture: five .mp4
    // and .mov layers at once are refused, while thirty of foto.PNG pass, capital letters and all.
    o.media = Url::file("/videos/" + file);
    o.sourceStart = 0, o.duration = seconds;
    std::vector<Overlay> out(count, o);
    // The vector was filled with copies of one overlay, id included, so each copy gets a fresh id
    // here.
    for (Overlay& each : out) each.id = Uuid::random();
    return out;
}

// Gives the sentence of the refusal, or an empty string when the project is accepted. Other kinds
// of exception are not caught and fail the test.
std::string refusal(const Project& p) {
    try {
        checkProjectBounds(p);
    } catch (const TovikError& e) {
        return e.what();
    }
    return "";
}

TEST(ProjectBounds, eachHostileSizeIsRefusedWithItsSentenceAndRealProjectsPass) {
    struct Case {
        const char* what;
        std::function<void(Project&)> make;
        std::string sentence;  // empty: accepted
    };
    // Sentences count clips, words and layers from 1, while the code here counts from 0. For the
    // row of five hours, 300 clips last 60 s each: 240 of them fill exactly 4 hours, which is
    // still allowed, so clip 241 is the one named.
    const Case cases[] = {
        {"a plain project", [](Project&) {}, ""},
        {"a held frame slowed far below 0.1×", [](Project& p) {
             // A clip is shown for its source length divided by its speed. Here 1/30 s at a speed
             // of (1/30)/3, about 0.011, lasts 3 s. So short a piece counts as a held frame, and
             // the lower speed limit of 0.1 does not apply to it.
             Clip held;
             held.start = 10, held.end = 10 + 1.0 / 30, held.speed = (1.0 / 30) / 3;
             p.clips.push_back(held);
         }, ""},
        {"200 thousand words", [](Project& p) { p.words.assign(kMaxWords, Word{"a", 0, 0.1}); }, ""},
        {"a word too many", [](Project& p) { p.words.assign(kMaxWords + 1, Word{"a", 0, 0.1}); },
         "O projeto tem palavras demais: mais de 200 mil."},
        {"a clip too many", [](Project& p) { p.clips.resize(kMaxClips + 1, p.clips[0]); },
         "O projeto tem trechos demais: mais de 20 mil."},
        {"an overlay too many", [](Project& p) { p.overlays.resize(kMaxOverlays + 1); },
         "O projeto tem camadas demais: mais de 5 mil."},
        {"a marker too many", [](Project& p) { p.markers = std::vector<Marker>(kMaxMarkers + 1); },
         "O projeto tem marcadores demais: mais de 5 mil."},
        {"a megabyte of text", [](Project& p) { p.overlays[0].text = std::string(1 << 20, 'x'); },
         "O texto da camada 1 é longo demais."},
        {"a word of a megabyte", [](Project& p) { p.words[0].text = std::string(1 << 20, 'x'); },
         "A palavra 1 da transcrição é longa demais."},
        {"the longest word a file may hold", [](Project& p) { p.words[0].text = std::string(kMaxWordBytes, 'x'); }, ""},
        {"a word a byte longer", [](Project& p) { p.words[0].text = std::string(kMaxWordBytes + 1, 'x'); },
         "A palavra 1 da transcrição é longa demais."},
        {"texts of 256 KB together", [](Project& p) {
             // As many layers of 1,024 bytes as fill the shared limit exactly, which is still
             // accepted.
             p.overlays.assign(kMaxOverlayTextBytes / 1024, p.overlays[0]);
             for (Overlay& o : p.overlays) o.text = std::string(1024, 'x');
         }, ""},
        {"3,000 texts of 19,990 bytes", [](Project& p) {
             // Each text passes alone, but they add up: 13 of them hold 259,870 bytes, under the
             // 262,144 of 256 KB, and the 14th brings the sum to 279,860, so layer 14 is named.
             p.overlays.assign(3000, p.overlays[0]);
             for (Overlay& o : p.overlays) o.text = std::string(19990, 'x');
         }, "Os textos das camadas passam de 256 KB juntos, na camada 14."},
        {"a text size of ten million", [](Project& p) { p.overlays[0].size = 1e7; },
         "A camada 1 está com um tamanho que não dá para desenhar."},
        {"a caption size that is no number", [](Project& p) {
             // The style is optional and must be set before its size can be changed.
             p.captionStyle = CaptionStyle();
             p.captionStyle->size = std::nan("");
         }, "O estilo das legendas está com um tamanho de letra que não dá para desenhar."},
        {"a caption look of a huge size", [](Project& p) {
             p.words[0].look = CaptionLook();
             p.words[0].look->style.size = 1e9;
         }, "A legenda que começa na palavra 1 está com um tamanho de letra que não dá para desenhar."},
        {"a minute at a millionth of its speed", [](Project& p) { p.clips[0].speed = 1e-6; },
         "O trecho 1 está com uma velocidade que não dá para exportar; escolha uma entre 0,1× e 10×."},
        {"a quarter second held as long as an end card's speed makes it", [](Project& p) {
             // 0.25 s at (1/30)/2.5, about 0.0133, is shown for 18.75 s, within the minute a held
             // frame may last.
             Clip held;
             held.start = 10, held.end = 10.25, held.speed = (1.0 / 30) / 2.5;
             p.clips.push_back(held);
         }, ""},
        {"a tenth of a second held for 10,000 s", [](Project& p) {
             // 0.1 s at 0.00001 is shown for 10,000 s. The refusal is about the time held, not the
             // speed, because the source piece is short; the 60 s clip slowed to a millionth gets
             // the sentence about speed instead.
             Clip held;
             held.start = 10, held.end = 10.1, held.speed = 1e-5;
             p.clips.push_back(held);
         }, "O trecho 2 segura um quadro parado por mais de 1 minuto; encurte-o."},
        {"a held frame made to last a year", [](Project& p) {
             // 1/30 s at 1e-9 comes to some 33 million seconds, a little over a year.
             Clip held;
             held.start = 10, held.end = 10 + 1.0 / 30, held.speed = 1e-9;
             p.clips.push_back(held);
         }, "O trecho 2 segura um quadro parado por mais de 1 minuto; encurte-o."},
        {"five hours of clips", [](Project& p) { p.clips.resize(300, p.clips[0]); },
         "O vídeo do projeto passaria de 4 horas no trecho 241."},
        {"as many movies at once as may be", [](Project& p) { p.overlays = movies("b.mp4", kMaxMoviesAtOnce, 10); }, ""},
        {"a movie more, from 12 s", [](Project& p) {
             // The allowed four run from 0 to 20 s and the fifth from 12 to 22 s. The sentence
             // names the first moment with too many, 12,0 s, with a decimal comma as in
             // Portuguese.
             p.overlays = movies("b.mp4", kMaxMoviesAtOnce, 20);
             p.overlays.push_back(movies("c.mov", 1, 10)[0]);
             p.overlays.back().sourceStart = 12;
         }, "O projeto mostra mais de 4 vídeos ao mesmo tempo, aos 12,0 s; deixe no máximo 4 na tela juntos."},
        {"thirty movies one after another", [](Project& p) {
             // Each movie starts at the second the one before it ends. Touching ends do not count
             // as being on screen together, so thirty pass.
             p.overlays = movies("b.mp4", 30, 1);
             for (std::size_t i = 0; i < p.overlays.size(); ++i) p.overlays[i].sourceStart = double(i);
         }, ""},
        {"a clip that ends before it starts", [](Project& p) {
             // An end before the start is refused as damage, with both times in the sentence.
             Clip backwards;
             backwards.start = 5, backwards.end = 2;
             p.clips.push_back(backwards);
         }, "O trecho 2 termina antes de começar (de 5,00 s a 2,00 s do vídeo); o arquivo do projeto está danificado."},
        {"a clip of no length", [](Project& p) {
             // Equal start and end pass the bounds, although projectFaults reports such a clip as
             // a fault.
             Clip none;
             none.start = 5, none.end = 5;
             p.clips.push_back(none);
         }, ""},
        {"thirty pictures at once", [](Project& p) { p.overlays = movies("foto.PNG", 30, 10); }, ""},
    };
    for (const Case& c : cases) {
        Project p = plain();
        c.make(p);
        EXPECT_EQ(refusal(p), c.sentence) << c.what;
    }
}

TEST(ProjectBounds, aProjectFileIsReadWithinThemOrRefusedBeforeParsing) {
    Project p = plain();
    // One byte over the limit for a single text. projectFileText still writes it, so the refusal
    // tested here is the one made on reading.
    p.overlays[0].text = std::string(kMaxTextBytes + 1, 'x');
    try {
        readProjectFile(projectFileText(p));
        ADD_FAILURE() << "a text over the bound was read";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "O texto da camada 1 é longo demais.");
    }
    // Not even parsed: the text alone is over what a project file can hold.
    const std::string huge = "{\"x\":\"" + std::string(kProjectFileMaxBytes, ' ') + "\"}";
    // The text is well-formed JSON, a single string of spaces under one key, so the expected
    // sentence speaks of size and not of damage.
    try {
        readProjectFile(huge);
        ADD_FAILURE() << "a file over the bound was read";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "O arquivo do projeto é grande demais: passa de 64 MB.");
    }
    // An ordinary project passes the same way through, which shows that the two refusals above
    // come from the sizes.
    const Project kept = plain();
    const Project read = readProjectFile(projectFileText(kept));
    EXPECT_EQ(read.overlays, kept.overlays);
    EXPECT_EQ(read.clips, kept.clips);
}

// A recogniser or an aligned script may hand over a run with no space longer
// than a project can hold: it becomes words that fit, sharing its time, so
// the project saved from it opens again.
TEST(ProjectBounds, aHeardRunLongerThanAWordBecomesWordsThatShareItsTime) {
    std::string run;
    for (int i = 0; i < 150; ++i) run += "ã";  // 300 bytes of two-byte letters
    const std::vector<Word> words = heldWords(Word{.text = run, .start = 1, .end = 3, .confidence = 0.5});
    // Both words are indexed below, so the test must stop here if the count is wrong.
    ASSERT_EQ(words.size(), 2u);
    std::string joined;
    for (const Word& w : words) {
        EXPECT_LE(w.text.size(), kMaxWordBytes);
        EXPECT_EQ(w.confidence, 0.5);
        joined += w.text;
    }
    // The pieces together give back every byte in order, with nothing added at the cut, such as a
    // hyphen.
    EXPECT_EQ(joined, run);
    // The first piece starts where the run did, the last ends where it ended, and they meet in
    // between without gap or overlap.
    EXPECT_DOUBLE_EQ(words[0].start, 1);
    EXPECT_DOUBLE_EQ(words[0].end, words[1].start);
    EXPECT_DOUBLE_EQ(words[1].end, 3);
    // A word that already fits comes back as a single one.
    EXPECT_EQ(heldWords(Word{.text = "curta", .start = 0, .end = 1}).size(), 1u);
    Project p = plain();
    p.words = words;
    EXPECT_EQ(readProjectFile(projectFileText(p)).words, words);
}

}  // namespace
}  // namespace tovik
