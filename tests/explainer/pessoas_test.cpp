// The explainer's people and places: the limbs' inverse kinematics, the ten
// actions and their adornments, the five places and the "pessoa" scene, run
// in the same JavaScript engine the app uses.
#include "document/json_coding.h"
#include "explainer/engine_source.h"
#include "explainer/explicativo.h"
#include "platform/js/script_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

namespace tovik::pessoas_test {
namespace {

// The engine plus a test entry that reaches its people functions; the
// adornment comes back already drawn at (x, y, e).
const char* const kEntrada = R"js(
function __teste(texto) {
  const a = JSON.parse(texto);
  const f = {
    ik, lugar, visual, figura,
    acao(nome, s, x, y, e) {
      const r = acao(nome, s);
      return { pose: r.pose, objeto: r.objeto, enfeite: r.enfeite ? r.enfeite(x, y, e) : "", pulo: r.pulo, passo: r.passo };
    }
  }[a.f];
  const r = f.apply(null, a.args);
  return typeof r === "string" ? r : JSON.stringify(r);
}
)js";

// Removes the module keyword so the engine can run as a plain script with the test entry appended.
// The search resumes where the text was erased, and the match is purely textual, so the seven
// characters would go from a string or comment too.
std::string semExport(std::string source) {
    for (std::size_t at = source.find("export "); at != std::string::npos; at = source.find("export ", at))
        source.erase(at, 7);
    return source;
}

// Built on the first call and kept for the tests that follow. Engine and entry are joined into one
// source so that __teste can name the engine's inner functions directly.
js::ScriptContext& motor() {
    static js::ScriptContext context(semExport(explainer::engineSource()) + kEntrada, "motor: ");
    return context;
}

// Sends the function name and its argument list as one JSON text, which __teste unpacks and
// applies. A string result, such as SVG, comes back untouched; other results come back as JSON
// text. The args must be an array, even for one argument.
std::string chama(const char* f, Json args) {
    return motor().call("__teste", Json{{"f", f}, {"args", std::move(args)}}.dump());
}
// For functions that return objects, such as ik, visual and acao. The drawing functions return
// bare SVG, which would not parse, so they go through chama.
Json chamaJson(const char* f, Json args) { return Json::parse(chama(f, std::move(args))); }

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
int conta(const std::string& text, const std::string& piece) {
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}
bool tem(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Where a figure's origin is placed and how it is scaled; a negative sx means it is mirrored.
struct Figura {
    double x, y, sx, sy;
};
// Every figure drawn, by its placing transform (the only one with a two-value scale).
std::vector<Figura> figuras(const std::string& svg) {
    // The pattern needs a comma inside scale, which keeps out objects and cards scaled by a single
    // number. It also depends on the translate coming directly before it.
    static const std::regex placing(R"re(translate\((-?[\d.]+),(-?[\d.]+)\) scale\((-?[\d.]+),(-?[\d.]+)\))re");
    std::vector<Figura> out;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), placing); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return out;
}

// Calls the joint solver directly and checks its geometry rather than stored positions: the first
// bone's length, the second bone's reach, and the side the joint bends to.
TEST(ExplainerPeople, TwoBoneJointKeepsLengthsAndBendsToItsSide) {
    struct Case {
        double rx, ry, tx, ty, a, b;
        int lado;
        bool alcanca;
    };
    // The arm's bones reach 125 + 118 = 243 in all. The hand at (400, -560) is 332 from the
    // shoulder, so it is out of reach, while the loose hand is about 182 away.
    const std::vector<Case> cases = {
        {-68, -560, -96, -380, 125, 118, 1, true},   // loose left hand
        {68, -560, 96, -380, 125, 118, -1, true},    // loose right hand
        {68, -560, 30, -642, 125, 118, -1, true},    // holding the head
        {-38, -330, 20, -40, 165, 160, -1, true},    // a bent knee
        {38, -330, -20, -40, 165, 160, 1, true},
        {68, -560, 400, -560, 125, 118, -1, false},  // far out to the side
        {-68, -560, -68, 100, 125, 118, 1, false},   // far below
        {0, 0, 0, 0, 100, 92, 1, true},              // target on the root
    };
    for (const auto& c : cases) {
        const Json j = chamaJson("ik", {c.rx, c.ry, c.tx, c.ty, c.a, c.b, c.lado});
        // Both vectors are measured from the root, so the checks do not depend on where the limb
        // is attached.
        const double jx = j["x"].get<double>() - c.rx, jy = j["y"].get<double>() - c.ry;
        const double tx = c.tx - c.rx, ty = c.ty - c.ry;
        const std::string at = std::to_string(c.tx) + "," + std::to_string(c.ty);
        // The first bone keeps its length in every case, including the target on the root, which
        // gives no direction to aim at. That case takes neither branch below, since it has no side
        // and no stretch to check.
        EXPECT_NEAR(std::hypot(jx, jy), c.a, 1e-9) << at;
        const double cruz = tx * jy - ty * jx;  // > 0: turned by +angle (y down)
        if (c.alcanca && std::hypot(tx, ty) > 0) {
            EXPECT_NEAR(std::hypot(c.tx - j["x"].get<double>(), c.ty - j["y"].get<double>()), c.b, 1e-6) << at;
            // The sign of the cross product tells the side. For the loose left hand the target
            // vector is (-28, 180), so a positive result puts the elbow to the left.
            EXPECT_GT(cruz * c.lado, 0) << at;
        } else if (!c.alcanca) {
            // Full stretch: the joint points (within a few degrees) at the
            // target, which stays beyond the second bone's reach.
            EXPECT_GT((tx * jx + ty * jy) / (std::hypot(tx, ty) * c.a), std::cos(5 * std::numbers::pi / 180)) << at;
            // In the sideways case a straight first bone leaves about 332 - 125 = 207 to go, far
            // more than the second bone's 118.
            EXPECT_GT(std::hypot(c.tx - j["x"].get<double>(), c.ty - j["y"].get<double>()), c.b + 1) << at;
        }
    }
}

// Draws one figure with a loose left hand, a right hand beyond reach and crossed feet, then reads
// the joints back out of the SVG.
TEST(ExplainerPeople, ElbowsAndKneesOnTheirSidesAndHandsAtTheirTargets) {
    const Json v = chamaJson("visual", {Json::object(), 0});
    const Json pose = {{"maos", {{-96, -380}, {400, -560}}},
                       {"pes", {{-20, -40}, {20, -40}}},
                       {"cabeca", 0},
                       {"tronco", 0},
                       {"olhos", 1},
                       {"boca", 0}};
    // The limbs are written in the figure's own coordinates and placed by an outer transform, so
    // the patterns below hold the shoulder at 68,-560 and not 540 or 1560.
    const std::string svg = chama("figura", {v, pose, "", 540, 1560, 1, false});
    // Out of reach: the upper arm at full length, nearly straight towards the
    // target; the forearm and the hand still end on the target.
    static const std::regex upper(R"re(points="68,-560 (-?[\d.]+),(-?[\d.]+)")re");
    static const std::regex fore(R"re(points="(-?[\d.]+),(-?[\d.]+) 400,-560")re");
    std::smatch r, f;
    ASSERT_TRUE(std::regex_search(svg, r, upper)) << svg;
    ASSERT_TRUE(std::regex_search(svg, f, fore)) << svg;
    // The shoulder is taken off first. The margin of 0.1 allows for the rounding of printed
    // coordinates.
    EXPECT_NEAR(std::hypot(std::stod(r[1]) - 68, std::stod(r[2]) + 560), 125, 0.1);
    // A level arm would put the elbow at 68 + 125 = 193, so anything above 192 is almost straight.
    EXPECT_GT(std::stod(r[1]), 192);
    // Compared as text: the forearm must start at the very point where the upper arm ends, or the
    // sleeve would show a gap.
    EXPECT_EQ(r[1].str() + "," + r[2].str(), f[1].str() + "," + f[2].str());
    EXPECT_TRUE(tem(svg, "<circle cx=\"400\" cy=\"-560\" r=\"22\""));
    // The loose left elbow sticks out to the left; the knees bend towards the middle.
    static const std::regex arm(R"re(points="-68,-560 (-?[\d.]+),(-?[\d.]+)")re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, arm));
    // Further left than the hand itself, which rests at -96.
    EXPECT_LT(std::stod(m[1]), -96);
    // Hips sit at x = -38 and 38. The space closing the pattern demands a third point, so it
    // matches whole legs, with the knee as the middle point.
    static const std::regex leg(R"re(points="(-?38),-330 (-?[\d.]+),(-?[\d.]+) )re");
    std::vector<double> knees;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), leg); it != std::sregex_iterator(); ++it)
        knees.push_back(std::stod((*it)[2]));
    // Two matches, in drawing order: the checks below take the left leg as the first one.
    ASSERT_EQ(knees.size(), 2u);
    EXPECT_GT(knees[0], -20);  // left knee (side −1) towards +x
    EXPECT_LT(knees[1], 20);   // right knee (side +1) towards −x
    // Thick rounded strokes: trousers 48, sleeves 40, forearms 30.
    for (const char* w : {"stroke-width=\"48\"", "stroke-width=\"40\"", "stroke-width=\"30\""})
        EXPECT_EQ(conta(svg, w), 2) << w;
}

// Covers each action twice over: by the SVG its adornment draws at given times, and by the numbers
// in its pose, which figura later turns into limbs.
TEST(ExplainerPeople, ActionsPosesAndAdornments) {
    const double pi = std::numbers::pi;
    struct Case {
        const char* acao;
        double s;
        std::vector<std::string> enfeite;  // pieces the adornment draws
        int pecas;                          // how many times the first piece occurs
    };
    // Adornments are sampled at moments that show their movement. The worried drop, for example,
    // falls from y = 800 to 830 and fades from 1 to 0.5 between s = 0 and 0.625.
    const std::vector<Case> cases = {
        {"parado", 1, {}, 0},
        {"dor", 0, {"stroke=\"#D9634B\" stroke-width=\"9\""}, 3},
        {"dor", 2.2, {"stroke=\"#D9634B\" stroke-width=\"9\""}, 3},
        {"pensando", 0.3, {"scale(0)", "opacity=\"0\""}, 1},
        {"pensando", 0.8, {">?</text>", "fill=\"#3D5A80\"", "rx=\"84\" ry=\"66\"", "r=\"10\"", "r=\"16\""}, 1},
        {"feliz", 0.4, {"fill=\"#E2B33C\""}, 4},
        {"preocupado", 0, {"fill=\"#CFE3E6\" opacity=\"1\"", "translate(616,800)"}, 1},
        {"preocupado", 0.625, {"opacity=\"0.5\"", "translate(616,830)"}, 1},
        {"apontando", 1, {}, 0},
        {"falando", 1, {}, 0},
        {"acenando", 1, {}, 0},
        {"andando", 1, {}, 0},
        {"celular", 1, {}, 0},
    };
    for (const auto& c : cases) {
        // The arguments are the action, the seconds since it began, and the figure's place and
        // scale.
        const Json r = chamaJson("acao", {c.acao, c.s, 540, 1560, 1});
        const std::string enfeite = r["enfeite"].get<std::string>();
        const std::string at = std::string(c.acao) + " @" + std::to_string(c.s);
        // An empty list is a claim in itself: the action must draw no adornment.
        if (c.enfeite.empty()) { EXPECT_EQ(enfeite, "") << at; }
        for (const auto& piece : c.enfeite) EXPECT_TRUE(tem(enfeite, piece)) << at << ": " << piece << "\n" << enfeite;
        // Only the first piece is counted, so it has to be the one that repeats, such as the three
        // strokes of "dor" or the four sparkles of "feliz".
        if (!c.enfeite.empty()) { EXPECT_EQ(conta(enfeite, c.enfeite.front()), c.pecas) << at; }
    }
    // Poses: where the hands and feet go.
    auto pose = [](const char* a, double s) { return chamaJson("acao", {a, s, 0, 0, 1})["pose"]; };
    // The hand trembles about its place on the head: at half a second it is at -642 + 8 * sin(3),
    // about -640.9.
    EXPECT_NEAR(pose("dor", 0.5)["maos"][1][1].get<double>(), -642 + 8 * std::sin(3.0), 1e-9);
    EXPECT_EQ(pose("dor", 0.5)["olhos"], 0.55);
    // A full second in, the hands have finished moving, so plain end positions are expected
    // without easing.
    EXPECT_NEAR(pose("pensando", 1)["maos"][1][0].get<double>(), 22, 1e-9);
    EXPECT_NEAR(pose("pensando", 1)["maos"][0][1].get<double>(), -452, 1e-9);
    EXPECT_NEAR(pose("preocupado", 1)["maos"][0][0].get<double>(), -64, 1e-9);
    EXPECT_NEAR(pose("preocupado", 1)["maos"][1][1].get<double>(), -700, 1e-9);
    // At 0.1 s the arm has not begun to rise and still sways at rest, near 99.7; by 0.55 s it has
    // arrived at 220.
    EXPECT_NEAR(pose("apontando", 0.1)["maos"][1][0].get<double>(), 96 + 4 * std::sin(0.19 + 1), 1e-9);
    EXPECT_NEAR(pose("apontando", 0.55)["maos"][1][0].get<double>(), 220, 1e-9);
    EXPECT_NEAR(pose("acenando", 0)["maos"][1][0].get<double>(), 150, 1e-9);
    // The mouth's opening swings between 0 and 1. Here it is about 0.99, nearly wide open.
    EXPECT_NEAR(pose("falando", 0.1)["fala"].get<double>(), 0.5 + 0.5 * std::sin(1.4), 1e-9);
    // A silent action leaves the key out altogether instead of setting it to 0.
    EXPECT_FALSE(pose("parado", 0.1).contains("fala"));
    EXPECT_EQ(pose("parado", 3.0)["olhos"], 0.15);  // blinking
    EXPECT_EQ(pose("parado", 6.0)["olhos"], 1);
    EXPECT_EQ(pose("preocupado", 3.0)["olhos"], 0.8);  // worried eyes do not blink
    const Json anda = pose("andando", pi / 13);       // w = π / 2: left foot forward
    // The feet mirror each other at the widest point of the stride, 46 ahead and 46 behind.
    EXPECT_NEAR(anda["pes"][0][0].get<double>(), 46, 1e-9);
    EXPECT_NEAR(anda["pes"][1][0].get<double>(), -46, 1e-9);
    EXPECT_EQ(anda["tronco"], 2);
    // Lifts: the jump of "feliz" peaks at 22 with its sparkles high; walking steps by 8.
    const Json pulo = chamaJson("acao", {"feliz", pi / 10, 540, 1560, 1});
    // The moment pi / 10, about 0.314 s, is the top of a jump.
    EXPECT_NEAR(pulo["pulo"].get<double>(), 22, 1e-9);
    EXPECT_TRUE(tem(pulo["enfeite"].get<std::string>(), "translate(380,718)"));  // 1560 − 820 − 22
    EXPECT_NEAR(chamaJson("acao", {"andando", pi / 13, 0, 0, 1})["passo"].get<double>(), 8, 1e-9);
    double maior = 0;
    // Two seconds in steps of 1/30 s. The sample at 0.3 s falls close to the top, so the highest
    // one passes 21, and none may go above 22.
    for (int i = 0; i < 60; ++i) maior = std::max(maior, chamaJson("acao", {"feliz", i / 30.0, 0, 0, 1})["pulo"].get<double>());
    EXPECT_LE(maior, 22);
    EXPECT_GT(maior, 21);
    // The small phone appears, turns upright and lights up once k passes 0.8.
    const std::string cedo = chamaJson("acao", {"celular", 0.1, 0, 0, 1})["objeto"].get<std::string>();
    const std::string tarde = chamaJson("acao", {"celular", 1, 0, 0, 1})["objeto"].get<std::string>();
    // At 0.1 s the phone's body is already drawn, but the teal of its lit screen must still be
    // missing.
    EXPECT_TRUE(tem(cedo, "fill=\"#F6F4EF\"")) << cedo;
    EXPECT_FALSE(tem(cedo, "#7FB7A8"));
    EXPECT_TRUE(tem(tarde, "translate(0,-432) rotate(0) scale(1)")) << tarde;
    EXPECT_TRUE(tem(tarde, "width=\"48\" height=\"10\" rx=\"5\" fill=\"#7FB7A8\""));
    // An action the engine does not know behaves as "parado", compared over the whole result and
    // not just the pose.
    EXPECT_EQ(chamaJson("acao", {"voar", 1, 0, 0, 1}), chamaJson("acao", {"parado", 1, 0, 0, 1}));
}

TEST(ExplainerPeople, HairFacesAndCoat) {
    // Runs the same chain as a scene: look to visual, action to pose and object, both into figura.
    // The adornment is left out, so the counts below see only the figure.
    auto desenha = [](const Json& look, const char* acao) {
        const Json v = chamaJson("visual", {look, 0});
        const Json r = chamaJson("acao", {acao, 1.0, 0, 0, 1});
        return chama("figura", {v, r["pose"], r["objeto"], 540, 1560, 1, false});
    };
    const std::string careca = desenha({{"cabelo", "careca"}}, "parado");
    // The default hair colour must not appear anywhere on a bald head.
    EXPECT_FALSE(tem(careca, "fill=\"#2A1E1A\""));
    EXPECT_EQ(conta(desenha({{"cabelo", "coque"}}, "parado"), "fill=\"#2A1E1A\""), 2);  // cap and bun
    EXPECT_TRUE(tem(desenha({{"cabelo", "cacheado"}}, "parado"), "r=\"78\" fill=\"#2A1E1A\""));
    EXPECT_TRUE(tem(desenha({{"cabelo", "longo"}}, "parado"), "L60,-540"));
    // All the extras on one person, to show that glasses, beard and coat can be drawn together.
    const std::string tudo = desenha({{"oculos", true}, {"barba", true}, {"jaleco", true}}, "feliz");
    EXPECT_EQ(conta(tudo, "r=\"17\" fill=\"none\" stroke=\"#1E2430\" stroke-width=\"5\""), 2);
    EXPECT_TRUE(tem(tudo, "M-50,-660 C-48,-600 52,-600 54,-660"));
    EXPECT_TRUE(tem(tudo, "opacity=\"0.92\""));
    EXPECT_EQ(conta(tudo, "stroke=\"#FFFFFF\" stroke-width=\"40\""), 2);  // white sleeves
    // y grows downwards, so a control point at -624, below the ends at -634, curves the mouth into
    // a smile. The frown's -644 lies above them.
    EXPECT_TRUE(tem(tudo, "Q4,-624 18,-634"));                             // a smile
    EXPECT_TRUE(tem(desenha(Json::object(), "dor"), "Q4,-644 18,-634"));    // a frown
    // A talking mouth is an ellipse instead of a curve. The text stops before its height, which
    // changes as the person speaks.
    EXPECT_TRUE(tem(desenha(Json::object(), "falando"), "<ellipse cx=\"4\" cy=\"-632\" rx=\"10\""));
}

// Checks each backdrop by a few telling shapes, then that no two places draw the same picture,
// then how an unknown place is handled.
TEST(ExplainerPlaces, EachPlaceDrawsItsBackdrop) {
    struct Case {
        const char* nome;
        std::vector<std::string> pecas;
    };
    const std::vector<Case> cases = {
        {"sala", {"x=\"126\" y=\"436\" width=\"268\" height=\"328\" fill=\"#CFE3E6\"", "x=\"860\" y=\"470\"", "x=\"880\" y=\"1060\""}},
        {"escritorio", {"points=\"670,600 740,530 800,570 850,500 910,540\"", "x=\"740\" y=\"900\" width=\"180\" height=\"104\""}},
        {"loja", {"x=\"90\" y=\"700\" width=\"900\" height=\"20\"", "x=\"870\" y=\"630\" width=\"80\" height=\"70\""}},
        {"consultorio", {"points=\"220,440 220,560\"", "x=\"700\" y=\"600\" width=\"260\" height=\"560\"", "x=\"100\" y=\"1060\""}},
        {"rua", {"fill=\"#DCEBEC\"", "x=\"690\" y=\"300\" width=\"200\" height=\"900\"", "x=\"1000\" y=\"1500\""}},
    };
    std::vector<std::string> drawn;
    for (const auto& c : cases) {
        const std::string svg = chama("lugar", {c.nome});
        for (const auto& p : c.pecas) EXPECT_TRUE(tem(svg, p)) << c.nome << ": " << p;
        // Comparing with the earlier places covers each pair once. The new one is added
        // afterwards, or it would be compared with itself.
        for (const auto& other : drawn) EXPECT_NE(svg, other) << c.nome;
        drawn.push_back(svg);
    }
    // The room's floor boards, skirting and plant; the street's window bands.
    EXPECT_EQ(conta(drawn[0], "height=\"4\" fill=\"#CBB38D\""), 4);
    // The index follows the order of the cases, so 2 is "loja". The total of 21 takes in the 80 by
    // 70 piece at x = 870 checked above, leaving 20 others.
    EXPECT_EQ(conta(drawn[2], "width=\"80\" height=\""), 21);
    EXPECT_EQ(conta(drawn[4], "opacity=\"0.8\""), 4 + 6 + 4 + 6 + 5);
    EXPECT_EQ(conta(drawn[4], "fill=\"#FFFFFF\" opacity=\"0.7\""), 5);
    // A name the engine does not know and a null both draw the first place, "sala".
    EXPECT_EQ(chama("lugar", {"lua"}), drawn[0]);
    EXPECT_EQ(chama("lugar", {nullptr}), drawn[0]);
}

// A person scene with six spoken words. Extra keys are merged over it; tests that keep the speech
// get scenes of equal length.
Json cena(Json extra) {
    Json c = {{"tipo", "pessoa"}, {"fala", "um dois tres quatro cinco seis"}};
    c.update(extra);
    return c;
}
// The scene under test is index 0, with two short phrases after it, so its end is not the end of
// the plan.
Json roteiro(Json pessoa) {
    return {{"cenas", {pessoa, {{"tipo", "frase"}, {"fala", "sete oito"}}, {{"tipo", "frase"}, {"fala", "nove"}}}}};
}

// Follows whole scripts through planejar and quadro, reading figure positions from the frames and
// sounds from the events.
TEST(ExplainerPersonScene, ActorsCardWalkAndZoom) {
    // One actor with a card: standing at 330, scale 1.18, the card pops at 0.35 s.
    const std::string p1 = Explicativo::planejar(
        roteiro(cena({{"acao", "parado"}, {"card", {{"texto", "Sem resposta no fim de semana"}}}})), {}, 0,
        false);
    // The scene starts at 0, so its end doubles as its length. The later plans here have the same
    // speech, which is why they can reuse this value.
    const double fim = Json::parse(p1)["cenas"][0]["fim"].get<double>();
    const std::string q1 = Explicativo::quadro(p1, 1.0);
    ASSERT_EQ(figuras(q1).size(), 1u);
    EXPECT_EQ(figuras(q1)[0].x, 330);
    EXPECT_EQ(figuras(q1)[0].sx, 1.18);
    // The figure bobs by up to 2 units; at 1 s it stands near 1562.
    EXPECT_NEAR(figuras(q1)[0].y, 1560 + 2 * std::sin(1.6), 0.05);
    // The card's text is broken into three lines, and the card's height of 298 checked next
    // belongs to that number of lines.
    EXPECT_TRUE(tem(q1, ">Sem resposta<") && tem(q1, ">no fim de<") && tem(q1, ">semana<"));
    EXPECT_TRUE(tem(q1, "width=\"460\" height=\"298\" rx=\"34\""));  // three lines
    EXPECT_TRUE(tem(q1, "fill=\"#D9634B\"/><line"));                   // the default "alerta" icon
    // Nobody known: the first skin tone and shirt colour.
    EXPECT_TRUE(tem(q1, "rx=\"54\" ry=\"60\" fill=\"#8D5A3B\""));
    EXPECT_TRUE(tem(q1, "width=\"164\" height=\"290\" rx=\"60\" fill=\"#E2B33C\""));
    int pops = 0;
    // Exactly one pop, and at the moment the card appears: a second sound or a shifted one would
    // change the count.
    for (const auto& e : Explicativo::eventos(p1)) pops += e.som == "pop" && std::abs(e.t - 0.35) < 1e-9;
    EXPECT_EQ(pops, 1);
    // The camera pushes in from scale 1 to 1.035 by the middle of the scene, about the point (540,
    // 1000).
    EXPECT_TRUE(tem(Explicativo::quadro(p1, 0), "scale(1) translate(-540,-1000)"));
    EXPECT_TRUE(tem(Explicativo::quadro(p1, fim / 2), "scale(1.035) translate(-540,-1000)"));

    // A lone walker with a card still walks from −120 to the centre.
    const std::string p2 = Explicativo::planejar(roteiro(cena({{"acao", "andando"}, {"card", {{"texto", "x"}}}})), {}, 0, false);
    EXPECT_EQ(figuras(Explicativo::quadro(p2, 0))[0].x, -120);
    // Halfway in time is halfway in space: -120 and 540 average to 210.
    EXPECT_EQ(figuras(Explicativo::quadro(p2, fim / 2))[0].x, 210);
    // Just short of the end, because at the end itself the next scene takes over.
    EXPECT_NEAR(figuras(Explicativo::quadro(p2, fim - 1e-6))[0].x, 540, 0.1);

    // Two actors: 320 and 760 at scale 1, the second mirrored, no card; the walker
    // ends at its standing place.
    const std::string p3 = Explicativo::planejar(
        roteiro(cena({{"atores", {{{"quem", "a"}, {"acao", "feliz"}}, {{"quem", "b"}, {"acao", "andando"}}, {{"quem", "c"}}}},
                      {"card", {{"texto", "escondido"}}},
                      {"lugar", "rua"}})),
        {}, 0, false);
    const auto dois = figuras(Explicativo::quadro(p3, 0.5));
    // Three actors are given and two are drawn; the third is left out.
    ASSERT_EQ(dois.size(), 2u);
    EXPECT_EQ(dois[0].x, 320);
    EXPECT_EQ(dois[0].sx, 1);
    EXPECT_EQ(dois[1].sx, -1);
    // The second actor sets off 200 short of the standing place at 760.
    EXPECT_EQ(figuras(Explicativo::quadro(p3, 0))[1].x, 560);
    EXPECT_NEAR(figuras(Explicativo::quadro(p3, fim - 1e-6))[1].x, 760, 0.1);
    EXPECT_FALSE(tem(Explicativo::quadro(p3, 1), "escondido"));
    EXPECT_TRUE(tem(Explicativo::quadro(p3, 1), "fill=\"#DCEBEC\""));
    // Dropping the card must drop its sound as well, not only its picture.
    for (const auto& e : Explicativo::eventos(p3)) EXPECT_NE(e.som, "pop");
    // "feliz" lifts its figure by the jump.
    const double t = std::numbers::pi / 10;
    // At the top of the jump the figure is 22 higher, on top of its usual bobbing: 1560 + 0.96 -
    // 22, about 1538.96.
    EXPECT_NEAR(figuras(Explicativo::quadro(p3, t))[0].y, 1560 + 2 * std::sin(1.6 * t) - 22, 0.05);
}

TEST(ExplainerPersonScene, CardsPresenterHasItsObjectButNoAdornment) {
    Json r = roteiro(cena(Json::object()));
    // Replaces the whole person scene with a cards scene. No characters are defined, so "dono" is
    // drawn with default looks.
    r["cenas"][0] = {{"tipo", "cards"}, {"fala", "a b c"}, {"quem", "dono"}, {"acao", "pensando"}, {"itens", {{{"texto", "um"}}}}};
    std::string q = Explicativo::quadro(Explicativo::planejar(r, {}, 0, false), 1.0);
    ASSERT_EQ(figuras(q).size(), 1u);
    EXPECT_EQ(figuras(q)[0].x, 170);
    EXPECT_EQ(figuras(q)[0].sx, 0.62);
    // At 1 s the thinking bubble would be fully open in a person scene, so its absence comes from
    // the kind of scene and not from the time chosen.
    EXPECT_FALSE(tem(q, ">?<"));
    r["cenas"][0]["acao"] = "celular";
    q = Explicativo::quadro(Explicativo::planejar(r, {}, 0, false), 1.0);
    // A held object is still drawn: this is the same upright phone that the action gives when
    // called directly at 1 s.
    EXPECT_TRUE(tem(q, "translate(0,-432) rotate(0) scale(1)"));
}

TEST(ExplainerPersonScene, FramesAreDeterministicAndTheEngineStaysPure) {
    const std::string p = Explicativo::planejar(
        roteiro(cena({{"atores", {{{"acao", "dor"}}, {{"acao", "preocupado"}}}}, {"lugar", "loja"}})), {}, 0, true);
    // The same plan and instant must give identical text, including for actions that tremble or
    // drip.
    for (double t : {0.0, 0.37, 1.234, 2.0}) EXPECT_EQ(Explicativo::quadro(p, t), Explicativo::quadro(p, t)) << t;
    const std::string& source = explainer::engineSource();
    // A plain text search over the engine's source, so even a comment holding one of these words
    // fails the test. Clocks, random numbers and network calls would make a frame depend on more
    // than its plan and time.
    for (const char* impure : {"Date", "Math.random", "fetch(", "XMLHttpRequest", "import "})
        EXPECT_FALSE(tem(source, impure)) << impure;
}

}  // namespace
}  // namespace tovik::pessoas_test
