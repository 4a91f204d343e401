// The director against fake peers on 127.0.0.1: what it asks, and where the
// answered scenes, moves and cards land on the timeline.
#include "ai/director.h"
#include "ai_fixture.h"
#include "document/caption_style.h"

namespace tovik::testing {
namespace {

// 120 words every 0.5 s ("w0" … "w119", with some real words in between),
// the main video cut into clips at 20 and 40 s, `end` seconds long.
Project talk(double end = 60.7, const std::map<int, std::string>& real = {}) {
    Project p;
    p.source = Url::file("/tmp/fala.mov");
    for (int i = 0; i < 120; ++i) {
        auto named = real.find(i);
        std::string text = named != real.end() ? named->second : "w" + std::to_string(i);
        // A word's index is twice its start in seconds, so word 41 starts at 20.5 s. The checks
        // below convert the answers' "from" and "at" numbers this way.
        p.words.push_back(Word{text, i * 0.5, i * 0.5 + 0.48});
    }
    // The first element names its type because bare braces alone would give the loop no type to
    // deduce.
    for (auto [from, to] : {std::pair{0.0, 20.0}, {20.0, 40.0}, {40.0, end}}) {
        Clip c;
        c.start = from;
        c.end = to;
        p.clips.push_back(c);
    }
    return p;
}

json scene(const std::string& type, int from, double seconds, json items = json::array(), std::string text = "T") {
    // The quote stays empty so that the word number alone decides where the scene lands.
    return {{"type", type}, {"quote", ""}, {"kicker", ""}, {"text", text}, {"sub", ""},
            {"from", from}, {"seconds", seconds}, {"items", items}};
}

json card(const std::string& kind, int from, double seconds, const std::string& layout = "cheia",
          json items = json::array(), json itemFrom = json::array(), const std::string& stat = "") {
    return {{"template", kind}, {"quote", ""},   {"layout", layout}, {"kicker", "SELO"}, {"text", "TÍTULO"},
            {"sub", ""},        {"stat", stat},  {"from", from},     {"seconds", seconds}, {"items", items},
            {"itemFrom", itemFrom}};
}

// The pointers refer into the project's own overlay list, so they hold only while that project
// lives and its list is not changed.
std::vector<const Overlay*> ofKind(const Project& p, Overlay::Kind kind) {
    std::vector<const Overlay*> out;
    for (const auto& o : p.overlays)
        if (o.kind == kind) out.push_back(&o);
    return out;
}

class DirectorTest : public AiTest {};

TEST(DirectorHelpers, SnapIndexFindsTheQuotedWordsNearTheWishedNumber) {
    std::vector<std::string> words = {"Olá,", "pessoal!", "hoje", "eu", "vou", "falar", "de", "hoje"};
    struct Case {
        int wished;
        const char* quote;
        int found;
    };
    // Case, accents and punctuation are ignored when matching. From 4, "hoje" is 2 words back and
    // 3 ahead, so index 2 wins; from 5 the distances are 3 and 2, so 7 wins. Without a usable
    // quote the wished number is kept and only clamped to 0–7.
    for (Case c : {Case{0, "olá pessoal", 0}, Case{3, "Olá, pessoal!", 0}, Case{99, "", 7}, Case{-4, "", 0},
                   Case{4, "hoje", 2}, Case{5, "hoje", 7}, Case{4, "ninguém disse", 4}, Case{4, " , ", 4}})
        EXPECT_EQ(Director::snapIndex(words, c.wished, c.quote), c.found) << c.wished << " " << c.quote;
    // Matches at s − 3 and s + 3: the earlier one; 41 words away is too far.
    std::vector<std::string> many(100, "x");
    many[47] = "alvo";
    many[53] = "alvo";
    EXPECT_EQ(Director::snapIndex(many, 50, "alvo"), 47);
    std::vector<std::string> far(100, "x");
    far[91] = "alvo";
    // A match out of reach counts as none, and the wished number stays.
    EXPECT_EQ(Director::snapIndex(far, 50, "alvo"), 50);
}

TEST(DirectorHelpers, NearestCutSpokenOnlyItemTimesAndSteady) {
    Project p = talk(30);  // cuts at 0, 20, 40 (the last clip 40–30 is empty)
    // Gives the last clip a real length again, leaving cuts at 20 and 40 s on a 60 s timeline.
    p.clips[2].end = 60;
    // The result is the index of the clip that begins at the cut, and the last argument is how far
    // away it may be: 30 lies 10 s from both cuts.
    EXPECT_EQ(Director::nearestCut(p, 30, 10), 1);  // a tie stays on the earlier cut
    EXPECT_EQ(Director::nearestCut(p, 39.5, 1), 2);
    EXPECT_EQ(Director::nearestCut(p, 0.2, 0.6), std::nullopt);  // the cut at 0 is never one
    Project single = talk();
    single.clips.resize(1);
    // A single clip has a start but no cut, however wide the reach.
    EXPECT_EQ(Director::nearestCut(single, 0.1, 100), std::nullopt);

    std::set<std::string> spoken = {"segredo"};
    // "O" stays without being in the spoken set, while "MAIOR" goes. A phrase left with nothing
    // but such a short word comes back empty, as "UM" does below.
    EXPECT_EQ(Director::spokenOnly("O MAIOR SEGREDO", spoken), "O SEGREDO");
    EXPECT_EQ(Director::spokenOnly("UM GRANDE ERRO", spoken), "");

    std::vector<std::pair<std::string, double>> words = {{"claro", 1.0}, {"e", 1.2}, {"claro", 1.3}, {"fim", 9.5}};
    // Each item takes the first spoken match after the one before it, between 0.5 and 9 s. "MUITO
    // CLARO" matches through "claro" although "muito" was never said.
    auto times = Director::itemTimes({"CLARO", "MUITO CLARO", "de", "FIM"}, words, 0.5, 9);
    ASSERT_EQ(times.size(), 4u);
    EXPECT_EQ(times[0], 1.0);
    EXPECT_EQ(times[1], 1.3);  // the next occurrence, at least 0.05 s later
    EXPECT_EQ(times[2], std::nullopt);  // no word of three letters or more
    EXPECT_EQ(times[3], std::nullopt);  // after `until`

    using Times = std::vector<std::optional<double>>;
    // A missing time follows the one before by 0.8 s; with none known there is no list.
    EXPECT_EQ(Director::steady(Times{std::nullopt, 2.0}, 6), (std::vector<double>{1.3, 2.0}));
    EXPECT_FALSE(Director::steady(Times{std::nullopt, std::nullopt}, 6));
    // Known times that come too early or too close are pushed on: the first to no earlier than 0.9
    // s, the next to at least 0.4 s after it.
    EXPECT_EQ(Director::steady(Times{0.2, 0.3}, 6), (std::vector<double>{0.9, 1.3}));
    // No item appears later than 0.8 s before the end: 6 - 0.8 = 5.2.
    EXPECT_EQ(Director::steady(Times{5.9}, 6), (std::vector<double>{5.2}));
    auto short_ = Director::steady(Times{0.2}, 1.5);
    ASSERT_TRUE(short_);
    // In a card of 1.5 s the end limit, 1.5 - 0.8 = 0.7, wins over the 0.9 s floor. The tolerance
    // is there because that subtraction is not exact in floating point.
    EXPECT_NEAR(short_->front(), 0.7, 1e-12);
    EXPECT_FALSE(Director::steady(Times{}, 6));
}

TEST(DirectorHelpers, TheDefaultLengthsAndIntensities) {
    EXPECT_EQ(Director::templateSeconds(MotionTemplate::steps), 7);
    EXPECT_EQ(Director::name(Director::Intensity::max), "Máxima");
    EXPECT_EQ(Director::density(Director::Intensity::subtle), "3 a 4");
}

TEST_F(DirectorTest, WithoutCaptionsNothingIsAsked) {
    useClaude();
    Project empty;
    empty.source = Url::file("/tmp/fala.mov");
    // The unary plus turns each lambda into a plain function pointer. The two closures have
    // different types and could not share one list otherwise.
    for (auto run : {+[](const Project& p, const AI::Providers& ai) { Director::direct(p, Director::Intensity::max, ai); },
                     +[](const Project& p, const AI::Providers& ai) { Director::explain(p, ai); }}) {
        try {
            run(empty, providers());
            FAIL() << "no error without captions";
        } catch (const TovikError& e) {
            EXPECT_EQ(std::string(e.what()), AI::noCaptionsSentence);
        }
    }
    // Claude is set up, so zero requests shows that the captions are checked before a provider is
    // asked.
    EXPECT_EQ(requestsSent(), 0u);
}

TEST_F(DirectorTest, TheAdvancedEditAsksClaudeHardAndPlacesWhatFits) {
    useClaude();
    Project p = talk();
    // The name would call for a name card, but the title at 1 s already covers the opening, so the
    // count below stays at 2.
    p.name = "Ana";
    p.role = "Dentista";
    claudeAnswers({{"scenes", json::array({scene("titulo", 2, 1),                    // 1.0 s, 2 s long
                                           scene("destaque", 7, 3),                  // starts before 3 + 1: skipped
                                           scene("lista", 20, 7, {"a", "b"}),        // 10 s, 5 s long
                                           scene("video", 50, 3),                    // unknown type
                                           scene("numero", 119, 3)})},               // 1.2 s left: skipped
                   {"camera", json::array({{{"at", 41}, {"kind", "shake"}},          // 0.5 s from the cut at 20
                                           {{"at", 85}, {"kind", "shake"}},          // 2.5 s from any cut
                                           {{"at", 119}, {"kind", "push"}},
                                           {{"at", 500}, {"kind", "punch"}}})},
                   {"transitions", json::array({{{"at", 40}, {"kind", "whip"}},      // clip 1 already shakes
                                                {{"at", 81}, {"kind", "flash"}},
                                                {{"at", 60}, {"kind", "fade"}}})},
                   {"emphasis", json::array({3, 999, -1})}});
    Director::Directed out = Director::direct(p, Director::Intensity::max, providers());

    auto bodies = claudeBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["output_config"]["effort"], "high");
    EXPECT_EQ(bodies[0]["max_tokens"], 16000);
    std::string system = bodies[0]["system"];
    EXPECT_TRUE(system.starts_with("Você é diretor de motion design de vídeos curtos")) << system;
    // The density for the chosen intensity closes the system text; the subtle setting would put "3
    // a 4" there.
    EXPECT_TRUE(system.ends_with("\nDensidade: 8 a 9 cenas por minuto.")) << system;
    std::string user = bodies[0]["messages"][0]["content"];
    EXPECT_TRUE(user.starts_with("Duração: 1:00,7\n\n[0.0 s] 0:w0 1:w1 2:w2")) << user.substr(0, 60);
    // From here on this variable hides the scene() helper, so answers have to be built above it.
    auto scene = bodies[0]["output_config"]["format"]["schema"]["properties"]["scenes"]["items"];
    EXPECT_EQ(scene["properties"]["type"]["enum"].size(), 5u);
    EXPECT_EQ(scene["additionalProperties"], false);

    EXPECT_EQ(out.count, 2);
    auto cards = ofKind(out.project, Overlay::Kind::card);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->card, CardKind::title);
    EXPECT_DOUBLE_EQ(cards[0]->sourceStart, 1.0);
    // Lengths are bounded on both sides: the 1 s asked for the title becomes 2 s, and the 7 s
    // asked for the list becomes 5 s.
    EXPECT_DOUBLE_EQ(cards[0]->duration, 2);
    EXPECT_EQ(cards[1]->card, CardKind::list);
    EXPECT_DOUBLE_EQ(cards[1]->sourceStart, 10);
    EXPECT_DOUBLE_EQ(cards[1]->duration, 5);
    EXPECT_EQ(cards[1]->items, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(cards[1]->kicker);  // empty answers stay absent

    auto zooms = ofKind(out.project, Overlay::Kind::zoom);
    // Four moves were answered. The shake at word 41 became a transition on the cut nearby, and
    // word 500 does not exist and is dropped instead of being moved to the last word.
    ASSERT_EQ(zooms.size(), 2u);
    // Word 85 starts at 42.5 s, too far from the cut at 40 s to become a transition, so this shake
    // turns into a short, hard zoom.
    EXPECT_DOUBLE_EQ(zooms[0]->sourceStart, 42.5);
    EXPECT_DOUBLE_EQ(zooms[0]->duration, 0.5);
    EXPECT_DOUBLE_EQ(zooms[0]->scale, 1.15);
    EXPECT_FALSE(zooms[0]->smooth);
    // Word 119 starts at 59.5 s, and the timeline ends at 60.7 s.
    EXPECT_NEAR(zooms[1]->duration, 1.2, 1e-9);  // a push 1.2 s before the end
    EXPECT_DOUBLE_EQ(zooms[1]->scale, 1.12);
    EXPECT_EQ(zooms[1]->smooth, true);

    // Camera moves claim their cut first, so the whip answered for the same cut does not replace
    // the shake.
    EXPECT_EQ(out.project.clips[1].transition, Transition::shake);
    // Word 81 starts at 40.5 s, half a second after the cut that opens clip 2. The fade at word 60
    // would fall at 30 s, 10 s from either cut, and leaves nothing behind.
    EXPECT_EQ(out.project.clips[2].transition, Transition::flash);
    EXPECT_EQ(out.project.words[3].emphasis, true);
    // Counting all marks shows that 999 and -1 did not end up on some other word.
    int marked = 0;
    for (const auto& w : out.project.words) marked += w.emphasis.value_or(false);
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(p.overlays.empty());  // the caller's project is untouched
}

TEST_F(DirectorTest, TheNameCardComesOnlyWhenNoSceneCoversTheOpening) {
    useClaude();
    Project p = talk();
    p.name = "Ana";
    p.role = "Dentista";
    // Word 12 starts at 6 s, which leaves the opening free for the name.
    claudeAnswers({{"scenes", json::array({scene("titulo", 12, 3)})},
                   {"camera", json::array()}, {"transitions", json::array()}, {"emphasis", json::array()}});
    Director::Directed out = Director::direct(p, Director::Intensity::balanced, providers());
    EXPECT_EQ(out.count, 2);
    auto cards = ofKind(out.project, Overlay::Kind::card);
    ASSERT_EQ(cards.size(), 2u);
    // The name card is appended after the scenes, so it comes second in the list although it plays
    // first, from 1.5 to 4.5 s. It is included in the count.
    EXPECT_EQ(cards[1]->card, CardKind::lowerThird);
    EXPECT_EQ(cards[1]->text, "Ana");
    EXPECT_EQ(cards[1]->sub, "Dentista");
    EXPECT_DOUBLE_EQ(cards[1]->sourceStart, 1.5);
    EXPECT_DOUBLE_EQ(cards[1]->duration, 3);
}

TEST_F(DirectorTest, WithoutClaudeTheLocalModelWritesOneTitleCard) {
    useLocal();
    Project p = talk(10);
    // The helper's other two clips go, leaving a timeline of a single 10 s clip.
    p.clips.resize(1);
    p.clips[0].end = 10;
    p.name = "Ana";
    localAnswers({{"text", "Como sorrir melhor."}});
    Director::Directed out = Director::direct(p, Director::Intensity::subtle, providers());
    EXPECT_EQ(out.count, 1);
    auto cards = ofKind(out.project, Overlay::Kind::card);
    ASSERT_EQ(cards.size(), 1u);
    // The full stop that ends the model's sentence is taken off for the card.
    EXPECT_EQ(cards[0]->text, "Como sorrir melhor");
    EXPECT_DOUBLE_EQ(cards[0]->sourceStart, 0.2);
    EXPECT_DOUBLE_EQ(cards[0]->duration, 3);
    EXPECT_EQ(claudeBodies().size(), 0u);
}

TEST_F(DirectorTest, TheExplainerPlacesMotionCardsByItsRules) {
    useClaude();
    // Two recognisable words are placed where the list card will look for them: "claro" at 12 s
    // and "direto" at 14 s.
    Project p = talk(60.7, {{24, "claro"}, {28, "direto"}});
    Overlay old;
    old.kind = Overlay::Kind::motion;
    old.template_ = MotionTemplate::title;
    Overlay kept;
    kept.kind = Overlay::Kind::text;
    // One motion and one text overlay go in, to show that a new run replaces the earlier motion
    // cards and leaves other overlays alone.
    p.overlays = {old, kept};
    claudeAnswers(
        {{"scenes",
          json::array({card("title", 2, 1),                                            // 1 s → 3 s, 2.5 s long
                       card("quote", 12, 4),                                           // too close: skipped
                       card("list", 20, 5, "dividida", {"CLARO", "DIRETO"}, {24, 999}),
                       card("cta", 40, 8, "dividida"),                                 // at most 4 s, never split
                       card("number", 60, 3),                                          // no stat: skipped
                       card("video", 70, 3),                                           // unknown template
                       card("steps", 80, 4, "dividida", {"NINGUÉM FALOU ISSO", "w81"}),  // one spoken item
                       card("number", 100, 3, "cheia", {"um", "dois"}, json::array(), "GARANTIA DE|90|DIAS")})},
         {"emphasis", json::array({3, 4000})}});
    Director::Directed out = Director::explain(p, providers());

    auto bodies = claudeBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["output_config"]["effort"], "high");
    EXPECT_EQ(bodies[0]["max_tokens"], 16000);
    EXPECT_TRUE(bodies[0]["system"].get<std::string>().starts_with("Você edita Reels de explicação"));
    EXPECT_TRUE(bodies[0]["messages"][0]["content"].get<std::string>().starts_with("Duração: 1:00,7\n\n[0.0 s] 0:w0"));
    auto templates = bodies[0]["output_config"]["format"]["schema"]["properties"]["scenes"]["items"]["properties"]
                                ["template"]["enum"];
    // The comparison covers the order as well, and the names are listed alphabetically.
    EXPECT_EQ(templates, json::array({"cta", "list", "number", "quote", "steps", "title"}));

    // Title, list, cta and the last number card are placed. The quote would start at 6 s, half a
    // second after the title ends at 5.5 s. The steps card keeps one spoken item, which is not
    // enough for it.
    EXPECT_EQ(out.count, 4);
    auto motions = ofKind(out.project, Overlay::Kind::motion);
    ASSERT_EQ(motions.size(), 4u);  // the earlier motion is gone
    EXPECT_EQ(ofKind(out.project, Overlay::Kind::text).size(), 1u);
    struct Expected {
        MotionTemplate kind;
        double start, duration;
        bool split;
    };
    // The title asks for 1 s to 2 s and is moved to 3 s and lengthened to 2.5 s. The list asks for
    // 5 s and gets 5.5 s, so the answered length is a wish and not a promise.
    const Expected expected[] = {{MotionTemplate::title, 3, 2.5, false},
                                 {MotionTemplate::list, 10, 5.5, true},
                                 {MotionTemplate::cta, 20, 4, false},
                                 {MotionTemplate::number, 50, 3, false}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(motions[i]->template_, expected[i].kind) << i;
        EXPECT_NEAR(motions[i]->sourceStart, expected[i].start, 1e-9) << i;
        EXPECT_NEAR(motions[i]->duration, expected[i].duration, 1e-9) << i;
        EXPECT_EQ(motions[i]->layout == MediaLayout::split, expected[i].split) << i;
        // "SELO" never occurs in the speech and is still kept here, whereas a kicker from the
        // on-device model is replaced when it was not said.
        EXPECT_EQ(motions[i]->kicker, "SELO");
    }
    // The list's items at word 24 (from itemFrom) and at "direto", found in the speech.
    ASSERT_TRUE(motions[1]->itemTimes);
    ASSERT_EQ(motions[1]->itemTimes->size(), 2u);
    // Item times count from the start of the card and run 0.15 s ahead of the word: 12 - 10 - 0.15
    // = 1.85, and 14 - 10 - 0.15 = 3.85. The second start number, 999, is no word, so that item is
    // found by its text.
    EXPECT_NEAR((*motions[1]->itemTimes)[0], 1.85, 1e-9);
    EXPECT_NEAR((*motions[1]->itemTimes)[1], 3.85, 1e-9);
    EXPECT_EQ(motions[3]->items, (std::vector<std::string>{"um"}));
    EXPECT_EQ(motions[3]->stat, "GARANTIA DE|90|DIAS");

    EXPECT_EQ(out.project.words[3].emphasis, true);
    // Stays false when no preset has that name, so a renamed preset fails the check instead of
    // skipping it.
    bool explainer = false;
    for (const auto& preset : CaptionStyle::presets())
        if (preset.name == "Explicativo") explainer = out.project.captionStyle == preset.style;
    EXPECT_TRUE(explainer);
}

TEST_F(DirectorTest, OnDeviceTheFallbackWordIsTheEmphasisedWordOfTheLineItself) {
    useLocal();
    // The clip plays the source from 10 s: source and timeline times differ,
    // so only the line's own words can say which word it emphasises.
    Project p;
    p.source = Url::file("/tmp/fala.mov");
    std::vector<std::string> first = {"hoje", "falamos", "sobre", "sorriso", "branco"};
    std::vector<std::string> second = {"depois", "vem", "limpeza", "completa", "agora"};
    for (size_t i = 0; i < 5; ++i) p.words.push_back(Word{first[i], 10 + i * 0.5, 10 + i * 0.5 + 0.4});
    for (size_t i = 0; i < 5; ++i) p.words.push_back(Word{second[i], 16 + i * 0.5, 16 + i * 0.5 + 0.4});
    Clip clip;
    clip.start = 10;
    clip.end = 30;
    p.clips.push_back(clip);

    // Neither the kicker nor the text occurs in the speech, so both have to be replaced.
    json device = {{"template", "title"}, {"line", 2}, {"layout", "cheia"}, {"kicker", "NUNCA DITO AQUI"},
                   {"text", "INVENTADO DEMAIS"}, {"sub", ""}, {"items", json::array()}, {"stat", ""}};
    json onLine0 = device, onLine9 = device;
    onLine0["line"] = 0;
    onLine9["line"] = 9;
    localAnswers({{"scenes", json::array({device, onLine0, onLine9})}});
    // The keyword task marks "limpeza" in line 2 and "sorriso" in line 1.
    localAnswers({{"lines", json::array({{{"n", 1}, {"word", "sorriso"}}, {{"n", 2}, {"word", "limpeza"}}})}});
    Director::Directed out = Director::explain(p, providers());

    auto bodies = localBodies();
    ASSERT_GE(bodies.size(), 1u);
    std::string system = bodies[0]["messages"][0]["content"];
    EXPECT_NE(system.find("Escreva tudo em português do Brasil, só com palavras"), std::string::npos);
    std::string prompt = bodies[0]["messages"][1]["content"];
    // The prompt shows timeline seconds: source second 16 is 6 s into a clip that starts at 10.
    EXPECT_TRUE(prompt.starts_with("[1] (0 s) hoje falamos sobre sorriso branco\n[2] (6 s) depois")) << prompt;

    ASSERT_EQ(out.count, 1);
    auto motions = ofKind(out.project, Overlay::Kind::motion);
    ASSERT_EQ(motions.size(), 1u);
    EXPECT_EQ(motions[0]->text, "limpeza");
    EXPECT_EQ(motions[0]->kicker, "O QUE É");  // the answered kicker was never said
    // The card starts with its line, in source time, and not with the emphasised word itself,
    // which is spoken at 17 s.
    EXPECT_NEAR(motions[0]->sourceStart, 16, 1e-9);
}

TEST_F(DirectorTest, TheExplainerWithNoAIAtAllSaysSo) {
    noProvider();
    try {
        // The project has captions, so the error can come only from the absence of a provider.
        Director::explain(talk(), providers());
        FAIL();
    } catch (const TovikError& e) {
        EXPECT_EQ(std::string(e.what()), Director::noAISentence);
    }
}

}  // namespace
}  // namespace tovik::testing
