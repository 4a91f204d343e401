// The phone close-up of the explainer engine, run through the same script
// context as the app: thumbs on the keys and taps at their times, the entrance,
// each screen's sounds and touches, and the hands in the character's colours.
#include "document/json_coding.h"
#include "explainer/engine_source.h"
#include "explainer/explicativo.h"
#include "platform/js/script_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace tovik {
namespace {

// Test entry: calls the phone section's own functions with JSON data.
const char* const kEntrada = R"js(
function __celular(texto) {
  const a = JSON.parse(texto), c = a.cena || {}, d = a.d;
  if (a.f === "tela") { const t = celTela(c, a.s, d); return JSON.stringify({ toques: t.toques, sons: t.sons }); }
  if (a.f === "maos") return JSON.stringify(a.ss.map(s => celMaos(celTela(c, s, d).toques, s)));
  if (a.f === "trilhas") return JSON.stringify(celTrilhas(a.toques));
  if (a.f === "entrada") return JSON.stringify(a.ss.map(celEntrada));
  if (a.f === "pinta") return pintaCelular(c, a.s, d, { look: () => visual(a.look || {}, 0) }).svg;
  throw new TypeError("sem " + a.f);
}
)js";

// One context serves all the tests here: the engine is loaded on the first call and kept. The word
// "export " (7 characters) is cut out so that the source can run as a plain script, and the test
// entry is appended to it so that it can see the engine's inner functions.
js::ScriptContext& motor() {
    static js::ScriptContext context = [] {
        std::string source = explainer::engineSource();
        for (std::size_t at = source.find("export "); at != std::string::npos; at = source.find("export ", at))
            source.erase(at, 7);
        return js::ScriptContext(source + kEntrada, "motor: ");
    }();
    return context;
}

// Sends the arguments as one JSON text and parses the JSON text that comes back; the field "f"
// chooses the function in the entry.
Json chama(Json args) { return Json::parse(motor().call("__celular", args.dump())); }
// Returns raw SVG, which is not JSON, so it can't go through chama. An empty look lets the engine
// fill in its default one.
std::string pinta(const Json& cena, double s, double d, const Json& look = Json::object()) {
    return motor().call("__celular", Json({{"f", "pinta"}, {"cena", cena}, {"s", s}, {"d", d}, {"look", look}}).dump());
}

struct Ponto {
    double x, y;
};
Ponto ponto(const Json& p) { return {p["x"].get<double>(), p["y"].get<double>()}; }

// The key of a plain letter in frame coordinates; '_' is the space bar.
Ponto tecla(char l) {
    // Columns are 52 apart and rows 84, each row shifted 26 to the right; the third starts one
    // more column in. The phone's corner is at (268, 348) in the frame, so 'q' is at (304, 1172),
    // 'a' at (330, 1256) and 'z' at (408, 1340).
    const std::string fileiras[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    for (int r = 0; r < 3; ++r)
        if (auto c = fileiras[r].find(l); c != std::string::npos)
            return {268 + 36 + 52.0 * (r == 2 ? c + 1 : c) + 26 * r, 348 + 824 + 84.0 * r};
    // Any character that is in no row ends here, at (538, 1417).
    return {268 + 270, 348 + 1069};
}

// Where a thumb's tip lands: on the target, or 191 from the base towards it.
Ponto ponta(Ponto base, Ponto alvo) {
    const double dx = alvo.x - base.x, dy = alvo.y - base.y, d = std::hypot(dx, dy);
    // A target within reach is returned as it is, which also keeps a zero distance out of the
    // division below. From the left base (300, 1310) the space bar is about 261 away, so the tip
    // stops near (474.2, 1388.3).
    if (d <= 191) return alvo;
    return {base.x + dx * 191 / d, base.y + dy * 191 / d};
}

void perto(Ponto a, Ponto b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-6) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6) << what;
}

// Checks the same presses three times over: as touches, as the pose of the thumb at those
// instants, and as the drawn frame. The expected points come from tecla and ponta and not from the
// engine, so a change to the keyboard's layout must be made in both places.
TEST(ExplainerPhone, TheTypingThumbIsOnTheKeyAtEachPress) {
    struct Case {
        const char* busca;
        const char* teclas;  // the plain key of each character ('_' the space bar)
        double d;
    };
    const std::vector<Case> cases = {
        {"qap", "qap", 4},
        {"Çé1 m", "ce__m", 4},          // accents drop, digits and spaces use the space bar
        {"pizza em casa", "pizza_em_casa", 3},  // middle keys lie beyond the thumb's reach
    };
    for (const auto& c : cases) {
        const Json cena = {{"tipo", "celular"}, {"tela", "busca"}, {"busca", c.busca}};
        const Json tela = chama({{"f", "tela"}, {"cena", cena}, {"s", 0}, {"d", c.d}});
        const auto& toques = tela["toques"];
        const std::string teclas = c.teclas;
        // One touch for each character, not for each byte: "Çé1 m" takes 7 bytes in UTF-8 but
        // gives 5 touches. The loops below index by this size, so a mismatch has to stop the test.
        ASSERT_EQ(toques.size(), teclas.size()) << c.busca;
        // Typing takes at most 0.42 of the scene. "qap" in 4 s would allow 0.56 a key and is
        // capped at 0.1; the 13 characters of "pizza em casa" in 3 s get about 0.097.
        const double passo = std::min(0.1, 0.42 * c.d / teclas.size());
        Json ss = Json::array();
        for (std::size_t i = 0; i < teclas.size(); ++i) {
            EXPECT_NEAR(toques[i]["t"].get<double>(), 0.55 + i * passo, 1e-9) << c.busca << " " << i;
            EXPECT_FALSE(toques[i]["tap"].get<bool>());
            perto(ponto(toques[i]["p"]), tecla(teclas[i]), std::string(c.busca) + " key " + std::to_string(i));
            // The engine's own touch times are used again as sampling instants, so the pose is
            // read exactly at each press.
            ss.push_back(toques[i]["t"]);
        }
        const Json maos = chama({{"f", "maos"}, {"cena", cena}, {"ss", ss}, {"d", c.d}});
        for (std::size_t i = 0; i < teclas.size(); ++i) {
            const Ponto k = tecla(teclas[i]);
            // The frame is 1080 wide and is split at 540. The space bar's centre is at 538, so it
            // falls to the left thumb.
            const int lado = k.x < 540 ? 0 : 1;
            const Ponto base = lado ? Ponto{780, 1310} : Ponto{300, 1310};
            const auto& polegar = maos[i]["polegares"][lado];
            perto(ponto(polegar["ponta"]), ponta(base, k), std::string(c.busca) + " thumb " + std::to_string(i));
            // The knuckle: 100 from the base and 92 from the tip, or the straight limb.
            const Ponto j = ponto(polegar["junta"]), p = ponto(polegar["ponta"]);
            EXPECT_NEAR(std::hypot(j.x - base.x, j.y - base.y), 100, 1e-6);
            // Both lengths are checked only while the arm is bent; with the tip at its 191 limit
            // the second length is left open.
            if (std::hypot(p.x - base.x, p.y - base.y) < 191) {
                EXPECT_NEAR(std::hypot(p.x - j.x, p.y - j.y), 92, 1e-6);
            }
            // The drawing puts the second phalanx's end on that tip, and lights the key.
            const std::string svg = pinta(cena, ss[i].get<double>(), c.d);
            char fim[64];
            // The drawing is compared as text, so the numbers must be formatted alike: rounded to
            // one decimal, with %g dropping a trailing zero.
            std::snprintf(fim, sizeof fim, "x2=\"%g\" y2=\"%g\" stroke", std::round(p.x * 10) / 10, std::round(p.y * 10) / 10);
            EXPECT_NE(svg.find(fim), std::string::npos) << c.busca << " " << i << " " << fim;
            char acesa[96];
            // Goes from the key's centre in the frame to the corner of its rectangle inside the
            // phone. For 'q' that is 304 - 268 - 22 = 14 and 1172 - 348 - 34 = 790; the space bar,
            // 300 wide, starts at (120, 1044).
            std::snprintf(acesa, sizeof acesa, "<rect x=\"%g\" y=\"%g\" width=\"%d\"", k.x - 268 - (teclas[i] == '_' ? 150 : 22),
                          k.y - 348 - (teclas[i] == '_' ? 25 : 34), teclas[i] == '_' ? 300 : 44);
            const std::size_t at = svg.find(acesa);
            ASSERT_NE(at, std::string::npos) << acesa;
            // Looks only a short way past the rectangle's start, so that the fill of some later
            // key is not taken for this one.
            EXPECT_NE(svg.substr(at, 120).find("fill=\"#3D5A80\""), std::string::npos) << c.busca << " lit " << i;
        }
    }
}

TEST(ExplainerPhone, LongQueriesTypeTheirFirst32AtTheSceneStep) {
    // The scene names no screen, and the search is drawn and typed all the same.
    const Json cena = {{"tipo", "celular"}, {"busca", std::string(40, 'a')}};
    const Json tela = chama({{"f", "tela"}, {"cena", cena}, {"s", 0}, {"d", 2}});
    ASSERT_EQ(tela["toques"].size(), 32u);
    // The step follows from the 32 characters kept, not from the 40 given: 0.84 / 32 = 0.02625 s.
    // Dividing by 40 would give 0.021.
    EXPECT_NEAR(tela["toques"][31]["t"].get<double>() - tela["toques"][30]["t"].get<double>(), 0.42 * 2 / 32, 1e-12);
    EXPECT_EQ(tela["sons"].size(), 32u);
}

TEST(ExplainerPhone, TracksReturnToRestAndHoldTaps) {
    const Json esq = {{"x", 400}, {"y", 1200}}, dir = {{"x", 700}, {"y", 1000}};
    const Json restE = {{"x", 372}, {"y", 1168}}, restD = {{"x", 708}, {"y", 1168}};
    auto toque = [](double t, const Json& p, bool tap) { return Json{{"t", t}, {"p", p}, {"tap", tap}}; };
    // Builds an expected point of a track; inside this test it hides the function of the same
    // name.
    auto ponto = [](double t, const Json& p) { return Json{{"t", t}, {"p", p}}; };
    struct Case {
        const char* name;
        Json toques;
        Json esquerda, direita;
    };
    // A thumb leaves its rest 0.3 s before a press and is back 0.3 s after it. Presses at 1.0 and
    // 1.7 leave time to rest at 1.4, while presses 0.5 s apart are joined directly. A tap is held
    // for 0.35 s (0.8 to 1.15) with no return after it. A thumb with no touches keeps two resting
    // points, at 0.3 and 0.6.
    const std::vector<Case> cases = {
        {"0.7 s apart: back to rest between",
         {toque(1.0, esq, false), toque(1.7, esq, false)},
         {ponto(0.3, restE), ponto(0.7, restE), ponto(1.0, esq), ponto(1.4, restE), ponto(1.7, esq), ponto(2.0, restE)},
         {ponto(0.3, restD), ponto(0.6, restD)}},
        {"0.5 s apart: straight on",
         {toque(0.8, esq, false), toque(1.3, esq, false)},
         {ponto(0.3, restE), ponto(0.8, esq), ponto(1.3, esq), ponto(1.6, restE)},
         {ponto(0.3, restD), ponto(0.6, restD)}},
        {"a tap on the left still goes right, and the thumb stays on it",
         {toque(0.8, esq, true)},
         {ponto(0.3, restE), ponto(0.6, restE)},
         {ponto(0.3, restD), ponto(0.8, esq), ponto(1.15, esq)}},
        {"a last key press returns to rest after a tap",
         {toque(0.8, dir, true), toque(1.3, dir, false)},
         {ponto(0.3, restE), ponto(0.6, restE)},
         {ponto(0.3, restD), ponto(0.8, dir), ponto(1.15, dir), ponto(1.3, dir), ponto(1.6, restD)}},
    };
    for (const auto& c : cases) {
        const Json tr = chama({{"f", "trilhas"}, {"toques", c.toques}});
        for (int lado = 0; lado < 2; ++lado) {
            // Track 0 is the left thumb and track 1 the right one.
            const Json& want = lado ? c.direita : c.esquerda;
            ASSERT_EQ(tr[lado].size(), want.size()) << c.name << " " << tr[lado].dump();
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_NEAR(tr[lado][i]["t"].get<double>(), want[i]["t"].get<double>(), 1e-9) << c.name;
                // Points are handed on unchanged and can be compared exactly; the times come from
                // sums and need the tolerance above.
                EXPECT_EQ(tr[lado][i]["p"], want[i]["p"]) << c.name << " " << lado << " " << i;
            }
        }
    }
}

// The search with results: the tap on a card, the reach of the right hand.
Json busca(Json tocar) {
    Json res = Json::array();
    // Three cards, so the valid indexes are 0 to 2, and 3 is the first one past the end.
    for (const char* nome : {"Um", "Dois", "Tres"}) res.push_back({{"nome", nome}, {"nota", "4,5"}, {"status", "Aberto"}});
    // tocar is taken as Json and not as a number, so that a test can also pass a fraction or a
    // text.
    return {{"tipo", "celular"}, {"busca", "pao"}, {"resultados", res}, {"tocar", std::move(tocar)}};
}

TEST(ExplainerPhone, TappingAResultRaisesTheHandAndHoldsTheThumb) {
    // "pao" in 6 s: step 0.1, typing ends 0.85, results from 1.15, the tap at 2.65.
    const double d = 6, tR = 0.55 + 3 * 0.1 + 0.3, tT = tR + 1.5;
    struct Case {
        const char* name;
        Json tocar;
        double alcance;  // the right hand's full rise; 0 without a reaching tap
        Ponto alvo;
    };
    // Raised by 204 the right base is at (780, 1106), about 189 from the first card's point, so
    // the thumb lands on it. The second card is about 196 from the unraised base, so the tip stops
    // 191 out, near (700.1, 1136.5), a little short of the point.
    const std::vector<Case> cases = {
        {"first result (frame y 936) rises 204", 0, 204, {698, 936}},
        {"second result (frame y 1132) rises nothing", 1, 0, {698, 1132}},
    };
    for (const auto& c : cases) {
        const Json cena = busca(c.tocar);
        const Json tela = chama({{"f", "tela"}, {"cena", cena}, {"s", 0}, {"d", d}});
        // The three key presses come before it, so the tap is the last touch.
        const Json& tap = tela["toques"].back();
        EXPECT_TRUE(tap["tap"].get<bool>()) << c.name;
        EXPECT_NEAR(tap["t"].get<double>(), tT, 1e-9);
        perto(ponto(tap["p"]), c.alvo, c.name);
        // Four instants: 2.05, before the hand rises; 2.55, when it is fully up; 2.65, the tap
        // itself; and 8, two seconds past the scene's end.
        const Json m = chama({{"f", "maos"}, {"cena", cena}, {"ss", {tT - 0.6, tT - 0.1, tT, d + 2}}, {"d", d}});
        EXPECT_EQ(m[0]["alcance"].get<double>(), 0) << c.name;
        EXPECT_NEAR(m[1]["alcance"].get<double>(), c.alcance, 1e-9) << c.name;
        EXPECT_NEAR(ponto(m[1]["polegares"][1]["base"]).y, 1310 - c.alcance, 1e-9);
        // On the card at the tap and still there long after.
        perto(ponto(m[2]["polegares"][1]["ponta"]), ponta({780, 1310 - c.alcance}, c.alvo), c.name);
        perto(ponto(m[3]["polegares"][1]["ponta"]), ponta({780, 1310 - c.alcance}, c.alvo), c.name);
        // The left thumb is back at rest.
        perto(ponto(m[3]["polegares"][0]["ponta"]), {372, 1168}, c.name);
        // The sounds: a key each, the whoosh of the results, the tap's "plim".
        std::vector<std::string> sons;
        for (const auto& s : tela["sons"]) sons.push_back(s["som"]);
        // The sounds are not listed by time: the tap at 2.65 stands before the whoosh at 1.15.
        // Code that plays them in list order would have to sort them first.
        EXPECT_EQ(sons, (std::vector<std::string>{"tecla", "tecla", "tecla", "plim", "air"}));
        EXPECT_NEAR(tela["sons"][3]["t"].get<double>(), tT, 1e-9);
        EXPECT_NEAR(tela["sons"][4]["t"].get<double>(), tR, 1e-9);
    }
}

TEST(ExplainerPhone, NoTapWithoutAValidIndexOrTime) {
    struct Case {
        const char* name;
        Json tocar;
        double d;
        bool marcado;  // the card outlined and ringed from tT on
    };
    // "pao": results from tR = 1.15. With d = 6 the tap would be at 2.65; with d = 2.4
    // it falls at 1.9, not more than 0.9 s after tR.
    const std::vector<Case> cases = {
        {"index equal to the count", 3, 6, false},
        {"not an integer", 1.5, 6, false},
        {"a text", "0", 6, false},
        {"too soon after the results", 0, 2.4, true},
    };
    for (const auto& c : cases) {
        const Json cena = busca(c.tocar);
        const Json tela = chama({{"f", "tela"}, {"cena", cena}, {"s", 0}, {"d", c.d}});
        for (const auto& t : tela["toques"]) EXPECT_FALSE(t["tap"].get<bool>()) << c.name;
        for (const auto& s : tela["sons"]) EXPECT_NE(s["som"], "plim") << c.name;
        // The tap's time is kept half a second clear of the scene's end: 2.65 for d = 6, and 1.9
        // for d = 2.4. The frame is taken 0.2 s later, when a mark would be on show.
        const double tT = std::min(c.d - 0.5, 1.15 + 1.5);
        const std::string svg = pinta(cena, tT + 0.2, c.d);
        EXPECT_EQ(svg.find("stroke=\"#3D5A80\" stroke-width=\"6\"") != std::string::npos, c.marcado) << c.name;
        // The ring's centre is given inside the phone: (430, 588) plus the corner (268, 348) is
        // the card's point (698, 936) in the frame.
        EXPECT_EQ(svg.find("<circle cx=\"430\" cy=\"588\"") != std::string::npos, c.marcado) << c.name;
    }
}

// The default curve, solved by bisection (an independent check of the engine's Newton steps).
double suave(double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    // A cubic Bézier coordinate with its ends fixed at 0 and 1; only the two inner control values
    // are passed.
    auto bez = [](double p1, double p2, double u) { return 3 * p1 * u * (1 - u) * (1 - u) + 3 * p2 * u * u * (1 - u) + u * u * u; };
    double lo = 0, hi = 1;
    // First finds the parameter at which the curve's x equals the given x, then reads y there.
    // Bisection works because x only grows along the curve when both control values lie in 0 to 1;
    // 60 halvings take the interval below the precision of a double.
    for (int i = 0; i < 60; ++i) (bez(0.33, 0.2, (lo + hi) / 2) < x ? lo : hi) = (lo + hi) / 2;
    return bez(0, 1, (lo + hi) / 2);
}

TEST(ExplainerPhone, EntranceRisesAndTurnsIntoPlace) {
    // The instants cover both movements: the rise ends at 0.55 and the turn at 0.7, so 0.6 has
    // only the turn left and 2 has neither.
    const std::vector<double> ss = {0, 0.1, 0.275, 0.35, 0.55, 0.6, 0.7, 2};
    const Json e = chama({{"f", "entrada"}, {"ss", ss}});
    for (std::size_t i = 0; i < ss.size(); ++i) {
        const double s = ss[i], x = std::min(1.0, s / 0.55);
        EXPECT_NEAR(e[i]["sobe"].get<double>(), 1300 * std::pow(1 - x, 3), 1e-9) << s;
        // Looser than the check on the rise, since two different approximations of the same curve
        // are being compared.
        EXPECT_NEAR(e[i]["gira"].get<double>(), 7 - 7 * suave(s / 0.7), 1e-4) << s;
    }
    // Halfway through the rise x is 0.5, and 1300 * 0.5^3 = 162.5.
    EXPECT_EQ(e[2]["sobe"], 162.5);
    EXPECT_EQ(e[6]["gira"], 0);
    // The same numbers drive the frame: everything but the wall moves with them.
    const std::string svg = pinta(busca(0), 0.275, 6);
    char g[96];
    std::snprintf(g, sizeof g, "<g transform=\"translate(0,162.5) rotate(%g 540 1400)\">",
                  std::round(e[2]["gira"].get<double>() * 1000) / 1000);
    EXPECT_NE(svg.find(g), std::string::npos) << g;
    // Found at position 0: the wall is drawn first and outside the moving group, so the entrance
    // never uncovers an empty edge.
    EXPECT_EQ(svg.find("<rect width=\"1080\" height=\"1920\" fill=\"#E7DCCB\"/>"), 0u);
}

TEST(ExplainerPhone, EveryScreenKeepsItsSounds) {
    auto itens = [](int n, Json item) { return Json(std::vector<Json>(n, item)); };
    const double d = 5;
    struct Case {
        Json cena;
        std::vector<std::pair<double, std::string>> sons;
        int taps;  // send-button taps (whatsapp), at each owner's message − 0.15
    };
    // The three messages share the time left after 0.9 s: (5 - 0.9) / 3 is about 1.367 s each, and
    // never under 0.5.
    const double wp = std::max(0.5, (d - 0.9) / 3);
    // At d = 5 the caps decide all three steps: 0.45 against 0.75, 0.6 against 1.75, and 0.9
    // against 1. A longer scene would keep these times, while a much shorter one would squeeze
    // them.
    const double dp = std::min(0.45, 0.6 * d / 4), np = std::min(0.6, 0.7 * d / 2), ap = std::min(0.9, 0.6 * d / 3);
    // Another person's message sounds "plim" and the owner's own "air". Only the owner's are sent
    // from this phone, so two of the three messages have a tap.
    const std::vector<Case> cases = {
        {{{"tela", "whatsapp"},
          {"mensagens", {{{"de", "ana"}, {"texto", "oi"}}, {{"de", "eu"}, {"texto", "ola"}}, {{"de", "eu"}, {"texto", "ok"}}}}},
         {{0.6, "plim"}, {0.6 + wp, "air"}, {0.6 + 2 * wp, "air"}},
         2},
        {{{"tela", "direct"}, {"itens", itens(4, {{"nome", "a"}})}},
         {{0.5, "tique"}, {0.5 + dp, "tique"}, {0.5 + 2 * dp, "tique"}, {0.5 + 3 * dp, "tique"}},
         0},
        {{{"tela", "notificacoes"}, {"itens", itens(2, {{"app", "a"}})}}, {{0.4, "plim"}, {0.4 + np, "plim"}}, 0},
        {{{"tela", "avaliacoes"}, {"itens", itens(3, {{"nome", "a"}})}},
         {{0.7, "tique"}, {0.7 + ap, "tique"}, {0.7 + 2 * ap, "tique"}},
         0},
        {{{"tela", "painel"}}, {{0.3, "air"}}, 0},
    };
    for (const auto& c : cases) {
        const Json tela = chama({{"f", "tela"}, {"cena", c.cena}, {"s", d}, {"d", d}});
        const std::string nome = c.cena["tela"];
        ASSERT_EQ(tela["sons"].size(), c.sons.size()) << nome;
        for (std::size_t i = 0; i < c.sons.size(); ++i) {
            EXPECT_NEAR(tela["sons"][i]["t"].get<double>(), c.sons[i].first, 1e-9) << nome << i;
            EXPECT_EQ(tela["sons"][i]["som"], c.sons[i].second) << nome << i;
        }
        ASSERT_EQ(int(tela["toques"].size()), c.taps) << nome;
        for (int i = 0; i < c.taps; ++i) {
            // Message 0 is someone else's, hence i + 1: the taps fall at about 1.817 and 3.183,
            // each 0.15 s before its message shows.
            EXPECT_NEAR(tela["toques"][i]["t"].get<double>(), 0.6 + (i + 1) * wp - 0.15, 1e-9);
            perto(ponto(tela["toques"][i]["p"]), {748, 1408}, "send button");
            EXPECT_TRUE(tela["toques"][i]["tap"].get<bool>());
        }
    }
}

TEST(ExplainerPhone, ScreenDetails) {
    // Chat: typing dots in the half second before another person's message, none before the owner's.
    const Json chat = {{"tela", "whatsapp"}, {"mensagens", {{{"de", "ana"}, {"texto", "oi"}}, {{"de", "eu"}, {"texto", "ola"}}}}};
    // The first message comes at 0.6, so 0.4 is inside its typing time.
    EXPECT_NE(pinta(chat, 0.4, 3).find("r=\"7\" fill=\"#8A8F98\""), std::string::npos);
    // The step is 2.1 / 2 = 1.05, which puts the owner's message at 1.65. The frame at 1.45 would
    // show the dots if they were drawn for the owner as well.
    const double passo = std::max(0.5, (3 - 0.9) / 2);
    EXPECT_EQ(pinta(chat, 0.6 + passo - 0.2, 3).find("r=\"7\" fill=\"#8A8F98\""), std::string::npos);
    // A dashboard of zero bars draws them flat.
    const Json painel = {{"tela", "painel"}, {"barras", {{{"rotulo", "jan"}, {"valor", 0}}, {{"rotulo", "fev"}, {"valor", "x"}}}}};
    const std::string p = pinta(painel, 3, 4);
    // With no positive value there is no tallest bar to scale by, and the heights must still come
    // out as 0. The bar whose value is a text keeps its label.
    EXPECT_NE(p.find("y=\"760\" width=\"202\" height=\"0\""), std::string::npos);
    EXPECT_NE(p.find(">fev<"), std::string::npos);
    // A screen name that is an object's own property name still draws the search.
    for (const char* tela : {"toString", "constructor", "__proto__"})
        EXPECT_NE(pinta({{"tela", tela}}, 1, 3).find("rx=\"42\" fill=\"#FFFFFF\""), std::string::npos) << tela;
    // Unread badge counts up to the unread rows.
    const Json direct = {{"tela", "direct"},
                         {"itens", {{{"nome", "a"}, {"nao_lida", true}}, {{"nome", "b"}, {"nao_lida", true}}, {{"nome", "c"}}}}};
    // The third row has no unread flag and is not counted. At 0.5 s the badge still reads 0, so
    // the number depends on the time as well as on the data.
    EXPECT_NE(pinta(direct, 4, 4).find(">2</text>"), std::string::npos);
    EXPECT_NE(pinta(direct, 0.5, 4).find(">0</text>"), std::string::npos);
}

TEST(ExplainerPhone, HandsWearTheCharactersSkinAndShirt) {
    Json r = {{"personagens", {{"ana", {{"pele", "#804020"}, {"camisa", "#102030"}}}}},
              {"cenas",
               {{{"tipo", "celular"}, {"quem", "ana"}, {"fala", "um dois tres"}, {"busca", "oi"}},
                {{"tipo", "frase"}, {"fala", "b"}},
                {{"tipo", "frase"}, {"fala", "c"}}}}};
    const std::string plano = Explicativo::planejar(r, {}, 0, false);
    const std::string svg = Explicativo::quadro(plano, 0.5);
    // The darker tones are derived from the look: the shirt's channels times about 0.88 (0x10,
    // 0x20, 0x30 become 0x0e, 0x1c, 0x2a) and the skin's times about 0.68 (0x80, 0x40, 0x20 become
    // 0x57, 0x2c, 0x16).
    for (const char* cor : {"fill=\"#102030\"", "fill=\"#0e1c2a\"", "fill=\"#804020\"", "stroke=\"#804020\" stroke-width=\"70\"",
                            "stroke=\"#572c16\" stroke-width=\"5\""})
        EXPECT_NE(svg.find(cor), std::string::npos) << cor;
    // Deterministic: the same plan and instant give the same picture, here and in a second context.
    EXPECT_EQ(Explicativo::quadro(plano, 0.5), svg);
    const Json pj = Json::parse(plano);
    // The first scene starts at 0, so its end time is also its length and can be passed as d.
    EXPECT_EQ(pinta(pj["cenas"][0], 0.5, pj["cenas"][0]["fim"].get<double>(), pj["personagens"]["ana"]),
              pinta(pj["cenas"][0], 0.5, pj["cenas"][0]["fim"].get<double>(), pj["personagens"]["ana"]));
}

TEST(ExplainerPhone, EngineReadsNoClockAndNoChance) {
    const std::string& source = explainer::engineSource();
    // A plain text search over the whole engine source, so one of these words in a comment or
    // inside a longer name fails the test too.
    for (const char* word : {"Date", "Math.random", "performance", "fetch(", "XMLHttpRequest", "crypto"})
        EXPECT_EQ(source.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace tovik
