// Ready-made edits: the built-in table, what applying one writes into a
// project, the rhythm table, and the JSON form the store keeps.
#include "document/color_adjust.h"
#include "document/json_coding.h"
#include "document/project.h"
#include "styles/edicao_pronta.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tovik {
namespace {

// Tests the built-in edits by name: a lookup fetches one from the table, a helper builds a project
// of one-second clips, and applying the edit to that project shows which settings it writes,
// clears or leaves alone. An unknown name throws, so a misspelling fails the test with that name
// in the message instead of reading past the table. Tests that need a changed edit work on a copy,
// because the lookup returns a reference to the table's own entry.
const EdicaoPronta& pronta(const std::string& nome) {
    const auto& all = EdicaoPronta::prontas();
    auto it = std::find_if(all.begin(), all.end(), [&](const EdicaoPronta& e) { return e.nome == nome; });
    if (it == all.end()) throw std::runtime_error("no edit " + nome);
    return *it;
}

// Clip i runs from second i to i + 1, so the clips touch without gaps and carry no zoom, effect or
// card mark of their own.
Project clips(int n) {
    Project p;
    p.source = Url::file("/tmp/fala.mov");
    for (int i = 0; i < n; ++i) {
        Clip c;
        c.start = i;
        c.end = i + 1;
        p.clips.push_back(c);
    }
    return p;
}

const std::vector<std::string> noFonts;

TEST(EdicaoPronta, theBuiltInsAreEightInTheirOrderWithFreshIds) {
    std::vector<std::string> names;
    for (const EdicaoPronta& e : EdicaoPronta::prontas()) {
        names.push_back(e.nome);
        EXPECT_FALSE(e.destaque);
        EXPECT_EQ(e.cores.size(), 2u);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Viral", "Podcast", "Clean", "Aula", "Vendas", "Cinema", "Vlog", "Retrô"}));
    EXPECT_EQ(pronta("Clean").icone, "sparkle");
    EXPECT_EQ(pronta("Retrô").efeito, VideoEffect::vhs);
    // every caption and colour name is one the tables know
    for (const EdicaoPronta& e : EdicaoPronta::prontas()) {
        // The edits name their caption preset by plain text, and applying an unknown caption name
        // reports no error, so a misspelled entry in the table would go unnoticed without this
        // check.
        const auto& c = CaptionStyle::presets();
        EXPECT_TRUE(std::any_of(c.begin(), c.end(), [&](const CaptionPreset& p) { return p.name == e.legenda; })) << e.nome;
        const auto& k = ColorAdjust::presets();
        EXPECT_TRUE(std::any_of(k.begin(), k.end(), [&](const ColorPreset& p) { return p.name == e.filtro; })) << e.nome;
    }
}

TEST(EdicaoPronta, rhythmsAreLookedUpExactlyAndDefaultToDinamico) {
    // The last three rows miss by a capital, by an accent and by being empty; each gets Dinâmico's
    // 0.4 and 0.1 instead of an error.
    struct Case {
        const char* nome;
        double minSilence, pad;
    } cases[] = {{"Natural", 1.2, 0.25}, {"Dinâmico", 0.4, 0.1}, {"Intenso", 0.25, 0.06},
                 {"natural", 0.4, 0.1},  {"Dinamico", 0.4, 0.1}, {"", 0.4, 0.1}};
    for (const Case& c : cases) {
        const Ritmo& r = EdicaoPronta::ritmoDe(c.nome);
        EXPECT_EQ(r.minSilence, c.minSilence) << c.nome;
        EXPECT_EQ(r.pad, c.pad) << c.nome;
    }
}

TEST(EdicaoPronta, cleanClearsLookZoomEffectsAndSwitches) {
    Project p = clips(3);
    // Give the project values first, so that the empty fields checked at the end are the work of
    // aplicar and not just the state of a new project.
    p.color = ColorAdjust::presets()[2].adjust;
    p.alternateZoom(true);
    p.clips[0].effect = VideoEffect::glow;
    p.sfx = true;
    p.progressBar = true;
    p.fades = true;
    pronta("Clean").aplicar(p, noFonts);
    // begin() and end() come from two separate calls, so this search relies on presets() returning
    // the same container each time.
    EXPECT_EQ(p.captionStyle, std::find_if(CaptionStyle::presets().begin(), CaptionStyle::presets().end(),
                                           [](const CaptionPreset& c) { return c.name == "Minimalista"; })
                                  ->style);
    EXPECT_FALSE(p.font);  // its font is not offered here
    EXPECT_FALSE(p.color);
    for (const Clip& c : p.clips) {
        EXPECT_FALSE(c.scale);
        EXPECT_FALSE(c.effect);
    }
    // sfx is an optional, so this asks that it be unset; an optional holding false would fail
    // here.
    EXPECT_FALSE(p.sfx);
    EXPECT_FALSE(p.progressBar);
    EXPECT_FALSE(p.fades);
}

TEST(EdicaoPronta, viralZoomsEverySecondClipAndCinemaSparesTheCard) {
    Project p = clips(5);
    pronta("Viral").aplicar(p, noFonts);
    // Counting from zero, clips 1 and 3 get the zoom and clips 0, 2 and 4 stay without one.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p.clips[size_t(i)].scale.has_value(), i % 2 == 1) << i;
    EXPECT_EQ(p.clips[1].scale, 1.15);
    EXPECT_EQ(p.sfx, true);
    EXPECT_EQ(p.progressBar, true);
    EXPECT_FALSE(p.fades);

    Project c = clips(3);
    // The card starts with an effect of its own, which shows that aplicar neither replaces nor
    // clears it.
    c.clips[2].card = true;
    c.clips[2].effect = VideoEffect::glow;
    pronta("Cinema").aplicar(c, noFonts);
    EXPECT_EQ(c.clips[0].effect, VideoEffect::letterbox);
    EXPECT_EQ(c.clips[1].effect, VideoEffect::letterbox);
    EXPECT_EQ(c.clips[2].effect, VideoEffect::glow);
    EXPECT_EQ(c.fades, true);

    Project twice = clips(4);
    pronta("Vendas").aplicar(twice, noFonts);
    // Taken after the first application, so the comparison covers the whole project and would
    // catch a zoom that flips or builds up when the same edit is applied again.
    Project once = twice;
    pronta("Vendas").aplicar(twice, noFonts);
    EXPECT_EQ(twice, once);
}

TEST(EdicaoPronta, captionNamesMatchExactlyAndTheHighlightGoesOnTop) {
    EdicaoPronta e = pronta("Clean");
    e.legenda = "destaque";  // lower case: no preset
    e.destaque = "#12AB34";
    Project p = clips(1);
    p.font = "Georgia";
    e.aplicar(p, noFonts);
    // With no preset matched and no earlier caption style in the project, the result is a default
    // style with only the highlight colour changed.
    CaptionStyle expected;
    expected.color = "#12AB34";
    EXPECT_EQ(p.captionStyle, expected);
    EXPECT_EQ(p.font, "Georgia");  // untouched when no preset matched

    e.legenda = "Karaokê";
    e.aplicar(p, noFonts);
    // The highlight has to be written after the preset's style; in the other order the preset's
    // colour would replace it.
    EXPECT_EQ(p.captionStyle->color, "#12AB34");
    EXPECT_EQ(p.captionStyle->size, 72);

    // a preset whose font this computer offers brings it; one it lacks drops the project's
    EdicaoPronta elegante = pronta("Cinema");
    Project q = clips(1);
    q.font = "Arial";
    elegante.aplicar(q, {"Georgia"});
    EXPECT_EQ(q.font, "Georgia");
    elegante.aplicar(q, noFonts);
    EXPECT_FALSE(q.font);
}

TEST(EdicaoPronta, theJsonFormRequiresAllButEffectAndHighlight) {
    const EdicaoPronta& e = pronta("Cinema");
    Json j = toJson(e);
    EXPECT_EQ(j["efeito"], "letterbox");
    EXPECT_FALSE(j.contains("destaque"));
    EXPECT_EQ(decode<EdicaoPronta>(encode(e)), e);
    for (const char* key : {"cores", "icone", "nome", "zoom"}) {
        // Each round starts again from the complete object, so exactly one key is missing when the
        // decoder throws.
        Json missing = j;
        missing.erase(key);
        EXPECT_THROW(fromJson<EdicaoPronta>(missing), std::exception) << key;
    }
    // A missing effect reads as no effect, so this key may be left out where the four above may
    // not.
    Json bare = j;
    bare.erase("efeito");
    EXPECT_FALSE(fromJson<EdicaoPronta>(bare).efeito);
}

}  // namespace
}  // namespace tovik
