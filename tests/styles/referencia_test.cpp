// What a reference analysis gives the user's video: the summary, standing
// texts, caption lines and style, title, rhythm, colour match and the
// settings applied to a project; and the saved list.
#include "document/color_adjust.h"
#include "document/json_coding.h"
#include "document/project.h"
#include "styles/referencias.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace tovik {
namespace {

// Builds references by hand, without any video, and checks what is worked out from them: zoom,
// sounds, rhythm, caption style, title and summary rows. The later tests save such references and
// damage the list file to see what a read recovers. This helper spreads the cuts evenly, so n cuts
// make n + 1 shots of equal length, and 30 s with 9 cuts means shots of 3 s. Speech, texts and
// measures stay empty until a test adds them.
Referencia ofLength(double duracao, int cuts) {
    Referencia r;
    r.nome = "ref";
    r.duracao = duracao;
    for (int i = 1; i <= cuts; ++i) r.cortes.push_back(duracao * i / (cuts + 1));
    return r;
}

// Words start 0.1 s apart from zero, whatever the length of the reference; the speech rate in a
// test is therefore set by the word count and the duration, not by these times.
void speak(Referencia& r, int words, const std::string& text = "palavra") {
    for (int i = 0; i < words; ++i) r.palavras.push_back(Word{text, double(i) * 0.1, double(i) * 0.1 + 0.05});
}

Project projectOf(int n) {
    Project p;
    for (int i = 0; i < n; ++i) {
        Clip c;
        c.start = i;
        c.end = i + 1;
        p.clips.push_back(c);
    }
    return p;
}

std::string row(const Referencia& r, const std::string& label) {
    for (const auto& [l, v] : r.resumo())
        if (l == label) return v;
    // A missing row comes back as this text, so the comparison fails readably, and no row can be
    // mistaken for one with an empty value.
    return "(sem linha)";
}

TEST(Referencia, shotLengthDecidesZoomAndSoundsOnTheProject) {
    // Over 30 s these are shots of 3, 1.5, 6 and 6 s. At 3 s the zoom comes on, at 1.5 s the
    // sounds do too, and at 6 s neither does unless the reference has zooms of its own, as in the
    // last row.
    struct Case {
        int cuts;
        bool zooms;
        bool zoom, sfx;
    } cases[] = {{9, false, true, false}, {19, false, true, true}, {4, false, false, false}, {4, true, true, false}};
    for (const Case& c : cases) {
        Referencia r = ofLength(30, c.cuts);
        if (c.zooms) r.zooms = {5};
        Project p = projectOf(4);
        // Clip 1 starts zoomed, so the row that expects no zoom proves that aplicar removes one
        // and does not merely leave it out.
        p.clips[1].scale = 1.15;
        r.aplicar(p, std::nullopt);
        EXPECT_EQ(p.clips[1].scale.has_value(), c.zoom) << c.cuts;
        // An sfx that was never set counts as off here, since slow references leave the switch
        // alone.
        EXPECT_EQ(p.sfx.value_or(false), c.sfx) << c.cuts;
        EXPECT_FALSE(p.color);
    }
    Referencia wide = ofLength(30, 4);
    wide.formato = Format::horizontal;
    // The project is given the same measures, so the match has nothing to correct; the colour is
    // still set, to the neutral adjustment, where missing measures leave it unset.
    wide.medidas = Medidas{0.5, 0.1, 0.9, 0.3, 0.5, 0.4};
    Project p = projectOf(1);
    p.sfx = true;  // never turned off
    wide.aplicar(p, Medidas{0.5, 0.1, 0.9, 0.3, 0.5, 0.4});
    EXPECT_EQ(p.format, Format::horizontal);
    EXPECT_EQ(p.sfx, true);
    ASSERT_TRUE(p.color);
    EXPECT_EQ(*p.color, ColorAdjust());
}

TEST(Referencia, colourMatchIsLimitedAndRounded) {
    Medidas same{0.5, 0.1, 0.9, 0.3, 0.5, 0.4};
    EXPECT_EQ(ColorAdjust::match(same, same), ColorAdjust());
    Medidas flat{0.5, 0.5, 0.5, 0.3, 0.5, 0.4};
    Medidas spread{0.5, 0.4, 0.6, 0.3, 0.5, 0.4};
    // The flat video has no spread at all, so its span is raised to 0.05 before the division,
    // which avoids dividing by zero.
    EXPECT_EQ(ColorAdjust::match(spread, flat).contrast, 1.3);  // 0.2 / 0.05 = 4, limited
    // The first argument is the look to reach and the second is what the video has now; swapping
    // them would turn each correction round.
    ColorAdjust warmer = ColorAdjust::match(Medidas{0.7, 0.1, 0.9, 0.4, 0.6, 0.3}, same);
    // The first measure is 0.2 higher in the reference, and the correction is 0.16, not the full
    // difference. The exact comparison depends on the result being rounded.
    EXPECT_EQ(warmer.brightness, 0.16);
    EXPECT_GT(warmer.warmth, 0);
    EXPECT_GT(warmer.saturation, 1);
}

TEST(Referencia, standingTextsCaptionLinesAndTheirStyle) {
    Referencia r = ofLength(30, 0);
    for (int f = 0; f < 4; ++f) r.textos.push_back({double(f), "@perfil", 0.5, 0.02});
    EXPECT_TRUE(r.textosFixos().empty());  // fewer than 5 frames

    Referencia ten = ofLength(30, 0);
    // Each value of f is one sampled frame. Of the ten frames a text on 7 counts as standing and a
    // text on 6 does not.
    for (int f = 0; f < 10; ++f) {
        if (f < 7) ten.textos.push_back({double(f), "@perfil", 0.95, 0.02});
        if (f < 6) ten.textos.push_back({double(f), "@outro", 0.95, 0.02});
        ten.textos.push_back({double(f), "UMA LEGENDA", 0.2, 0.03});
    }
    auto fixos = ten.textosFixos();
    EXPECT_TRUE(fixos.count("@perfil"));
    EXPECT_FALSE(fixos.count("@outro"));
    EXPECT_TRUE(fixos.count("UMA LEGENDA"));  // on every frame: standing too

    // heights, words per frame, capitals, position
    Referencia c = ofLength(30, 0);
    for (int f = 0; f < 3; ++f) c.textos.push_back({double(f), "ESSA LEGENDA", 0.25, 0.03});
    c.textos.push_back({1.5, "topo do vídeo", 0.9, 0.03});  // too high
    c.textos.push_back({1.6, "rodapé", 0.08, 0.03});       // at the bottom edge
    c.textos.push_back({1.7, "ok", 0.3, 0.03});             // no word of 3 letters
    // Six texts went in and three come out: the last three each break one condition, by height on
    // the screen or by having no long enough word.
    ASSERT_EQ(c.linhasDeLegenda().size(), 3u);
    auto style = c.legenda();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->size, 72);
    EXPECT_EQ(style->words, 2);
    EXPECT_TRUE(style->upper);
    EXPECT_EQ(style->y, 0.25);
    EXPECT_EQ(row(c, "Legenda"), "embaixo, ~2 palavras por tela, em MAIÚSCULAS");

    // The copy is taken before any speech is added, so its lines do not yet have to match spoken
    // words.
    Referencia tiny = c;
    for (size_t i = 0; i < tiny.textos.size(); ++i) {
        tiny.textos[i].altura = 0.01;
        // Nine words in each text. The number at the end keeps the six texts different, so that
        // none of them repeats over the frames and counts as standing.
        tiny.textos[i].texto = "uma duas três quatro cinco seis sete oito nove" + std::to_string(i);
    }
    // The size does not shrink in step with the text: 0.03 of the height gave 72, and 0.01 gives
    // 50 where a third would be 24. The word count likewise stops at 7 although each line has
    // nine.
    EXPECT_EQ(tiny.legenda()->size, 50);
    EXPECT_EQ(tiny.legenda()->words, 7);
    EXPECT_FALSE(tiny.legenda()->upper);

    // with speech, a line must say a spoken word
    speak(c, 3, "outra");
    EXPECT_TRUE(c.linhasDeLegenda().empty());
    EXPECT_EQ(row(c, "Legenda"), "não achei legenda na tela");
}

TEST(Referencia, rhythmTitleAndSummaryRows) {
    // With 30 s each, 29 cuts give shots of 1 s, and 120 words give 240 a minute; either is enough
    // for Intenso. At 120 words a minute, 5 s shots give Natural and 3 s shots Dinâmico. The last
    // row has no speech and is judged by its shots alone.
    struct Case {
        int cuts, words;
        const char* ritmo;
    } cases[] = {{29, 0, "Intenso"}, {5, 120, "Intenso"}, {5, 60, "Natural"}, {9, 60, "Dinâmico"}, {5, 0, "Natural"}};
    for (const Case& c : cases) {
        Referencia r = ofLength(30, c.cuts);
        speak(r, c.words);
        EXPECT_EQ(r.ritmo().nome, c.ritmo) << c.cuts << " " << c.words;
    }
    Referencia shortOne = ofLength(0.5, 0);
    speak(shortOne, 3);
    // Three words in half a second would be 360 a minute; the duration counts as at least one
    // second, which gives 180.
    EXPECT_EQ(shortOne.palavrasPorMinuto(), 180);

    Referencia t = ofLength(30, 1);
    t.cortes = {2.5};
    // the headline stands above the caption zone and is taller than its lines
    t.textos = {{0.5, "Oi", 0.9, 0.12}, {1.0, "O segredo do pão", 0.9, 0.12}, {3.0, "Mais tarde", 0.7, 0.08}};
    // "Oi" is earlier and just as tall but too short to be a headline, and "Mais tarde" comes too
    // late.
    EXPECT_EQ(t.titulo(), "O segredo do pão");
    EXPECT_EQ(row(t, "Título no gancho"), "“O segredo do pão”");
    EXPECT_EQ(row(t, "Gancho"), "1 corte nos 3 primeiros segundos");
    t.cortes = {1, 2.5};
    EXPECT_EQ(row(t, "Gancho"), "2 cortes nos 3 primeiros segundos");
    // The average divides the length by the shots and not by the cuts: 30 s over 3 shots is 10.0.
    EXPECT_EQ(row(t, "Cortes"), "2 (um a cada 10.0 s)");
    // A text at exactly 3.0 s is already outside the hook, and "Oi" does not step in as a
    // substitute.
    t.textos[1].t = 3.0;
    EXPECT_FALSE(t.titulo());

    Referencia plain = ofLength(65.3, 0);
    plain.bpm = 120;
    speak(plain, 2, "olá");
    auto rows = plain.resumo();
    // The title row is left out altogether when there is no title, so the fixed positions used
    // below hold only for a reference without one.
    ASSERT_EQ(rows.size(), 8u);  // no title row
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Duração", "1:05,3 · 9:16"}));
    EXPECT_EQ(rows[1].second, "uma tomada só");
    EXPECT_EQ(rows[2].second, "sem corte nos 3 primeiros segundos");
    // Two words in 65.3 s are 1.84 a minute, shown as a whole number.
    EXPECT_EQ(rows[3].second, "2 palavras por minuto");
    EXPECT_EQ(rows[5], (std::pair<std::string, std::string>{"Zooms no rosto", "nenhum"}));
    EXPECT_EQ(rows[6].second, "sim, ~120 batidas por minuto");
    EXPECT_EQ(rows[7], (std::pair<std::string, std::string>{"Ritmo para copiar", "Natural"}));
    EXPECT_EQ(plain.fala(), "olá olá");
}

TEST(Referencia, theStoreKeepsOptionalFieldsOutAndFortyNewest) {
    char pattern[] = "/tmp/referencias_test_XXXXXX";
    std::filesystem::path root = mkdtemp(pattern);
    std::filesystem::path file = root / "TOVIK Mervex" / "referencias.json";
    Referencia r = ofLength(12, 2);
    Json j = toJson(r);
    // An unset optional leaves its key out; it is not written as null.
    for (const char* key : {"medidas", "bpm", "porque", "partes", "arquivo"}) EXPECT_FALSE(j.contains(key)) << key;
    EXPECT_EQ(j["formato"], "9:16");
    Json bad = j;
    bad.erase("zooms");
    EXPECT_THROW(fromJson<Referencia>(bad), std::exception);

    Referencias::guardar(file, r);
    // With r this makes 41 saves, so r, the oldest, is the one that falls off. None of them is
    // given an id here; the count of 40 depends on each new reference starting with its own.
    for (int i = 0; i < 40; ++i) Referencias::guardar(file, ofLength(i + 1, 0));
    auto list = Referencias::ler(file).itens;
    ASSERT_EQ(list.size(), 40u);
    // The last round saved i = 39 with a length of i + 1, and the newest entry stands first.
    EXPECT_EQ(list.front().duracao, 40);
    EXPECT_NE(list.back().id, r.id);
    Referencias::esquecer(file, list.front().id);
    EXPECT_EQ(Referencias::ler(file).itens.size(), 39u);
    std::filesystem::remove_all(root);
}

std::string wholeText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One damaged analysis among good ones costs only itself: the good ones are
// read, the user is told which one went, once, and the file as it was stays
// beside the list.
TEST(Referencia, aDamagedRecordGoesAsideNamedAndTheGoodOnesStay) {
    char pattern[] = "/tmp/referencias_test_XXXXXX";
    const std::filesystem::path root = mkdtemp(pattern);
    const std::filesystem::path file = root / "referencias.json";
    // Saving puts the newest first, so the file holds "ref 4" down to "ref 0": index 2 is "ref 2"
    // and index 4 is "ref 0".
    for (int i = 0; i < 5; ++i) {
        Referencia r = ofLength(i + 1, 0);
        r.nome = "ref " + std::to_string(i);
        Referencias::guardar(file, r);
    }
    Json list = parseJsonText(wholeText(file));
    list[2].erase("zooms");  // "ref 2"
    list[4]["nome"] = 5;     // no name to tell: its place is told
    const std::string damaged = jsonText(list);
    { std::ofstream(file, std::ios::binary) << damaged; }

    // Reading does more than read here: it sets the damaged file aside and leaves a list with only
    // the good records, with no save needed in between.
    const Referencias::Lidas lidas = Referencias::ler(file);
    std::vector<std::string> names;
    for (const Referencia& r : lidas.itens) names.push_back(r.nome);
    EXPECT_EQ(names, (std::vector<std::string>{"ref 4", "ref 3", "ref 1"}));
    ASSERT_TRUE(lidas.aviso);
    // A record without a readable name is told by its place counted from one, so index 4 becomes
    // the 5th.
    EXPECT_EQ(*lidas.aviso, "As análises de referência “ref 2” e “o 5º” estavam danificadas e ficaram de lado; as "
                            "outras continuam (uma cópia do arquivo como estava ficou ao lado de referencias.json).");

    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.path().filename().string().starts_with("referencias.json.danificado-")) {
            ++aside;
            EXPECT_EQ(wholeText(entry.path()), damaged);
        }
    EXPECT_EQ(aside, 1);
    // The list on disk was already cleaned by the first read, so the second finds three good
    // records and has nothing to report.
    const Referencias::Lidas again = Referencias::ler(file);
    EXPECT_EQ(again.itens.size(), 3u);
    EXPECT_FALSE(again.aviso);

    { std::ofstream(file, std::ios::binary) << "[{\"nome\": "; }
    // Text cut off in the middle cannot be parsed, so no single record can be saved from it; the
    // list reads as empty and the notice speaks of the whole list.
    const Referencias::Lidas broken = Referencias::ler(file);
    EXPECT_TRUE(broken.itens.empty());
    ASSERT_TRUE(broken.aviso);
    EXPECT_NE(broken.aviso->find("A lista de análises de referência estava danificada"), std::string::npos);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace tovik
