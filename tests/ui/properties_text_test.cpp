// The selected overlay's sections: the header and section list of each
// kind, the text overlay's rows read and written without a window (stored
// forms at their edges, rows that come and go), then the text sections over
// an editor, driven through their real widgets.
#include "ui_fixture.h"

#include "compose/fonts.h"
#include "editor/caption_editing.h"
#include "editor/motion_engines.h"
#include "editor/motions.h"
#include "ui/properties/properties_items.h"
#include "ui/properties/properties_text_table.h"
#include "ui/kit/controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace tovik::testing {
namespace {

namespace tb = ui::table;
namespace rows = ui::rows;

// Tests here take one of two roads. The table tests build rows from an OverlayBinding and call
// them directly through entry, slide and choose, with no widget. The others mount the real
// sections with host and send clicks and keys. Both end in the project held by the Editor, which
// the assertions read back.
class InspectorText : public WindowTest {
protected:
    // Two clips of 4 s, three texts and a zoom.
    static Project fixture() {
        // The order and times are relied on below: texts sit at indices 0 to 2, the zoom at 3, and
        // overlays a test appends begin at 4. With 1.5 s each, text 0 covers 1 to 2.5 s and the
        // zoom 4 to 5.5 s.
        Project p = withClips({4, 4});
        const char* texts[] = {"Oi *mundo*", "Segundo texto", "Terceiro"};
        for (int i = 0; i < 4; ++i) {
            Overlay o;
            o.kind = i < 3 ? Overlay::Kind::text : Overlay::Kind::zoom;
            // texts has three entries, so the zoom at i = 3 must not index it and gets an empty
            // text.
            o.text = i < 3 ? texts[i] : "";
            o.sourceStart = 1 + i;
            o.duration = 1.5;
            o.y = 0.2 + 0.1 * i;
            p.overlays.push_back(o);
        }
        return p;
    }

    // Shows the section inside a scroll area and runs pending events, so that layout and
    // visibility are settled before the caller looks anything up. isVisible() would be false for
    // widgets whose parents were not shown. The result is the scroll area, not the section:
    // lookups by name go down through it, and one test casts it back. It stays valid until
    // TearDown.
    QWidget* host(QWidget* section) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName("inspetor");
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // setWidget hands the section to the scroll area, so the entry in hosts_ below deletes
        // both.
        scroll->setWidget(section);
        scroll->resize(288, 2600);
        scroll->show();
        hosts_.emplace_back(scroll);
        QApplication::processEvents();
        return scroll;
    }
    // The sections were built on the editor that opened() returned, so they are destroyed before
    // the base fixture takes its own state down.
    void TearDown() override {
        hosts_.clear();
        WindowTest::TearDown();
    }

    // Waits for background work such as a render or a keyed picture, then runs events so the
    // widgets catch up. On a timeout the assertion leaves just this helper: the test is marked
    // failed but its next line still runs.
    static void idle(Editor& e) {
        ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
        QApplication::processEvents();
    }

    // Looks a row up by name and returns it as type T. A missing name is reported and gives null;
    // a row of another type gives null without a message. The callers use the result at once, so T
    // has to match what the table holds. The pointer reaches into the table, which must outlive
    // it.
    template <class T>
    static const T* entry(const tb::Table& t, const char* name) {
        const tb::Entry* e = tb::find(t, name);
        EXPECT_NE(e, nullptr) << name;
        return e ? std::get_if<T>(e) : nullptr;
    }
    // Calls the row's write directly, as a released slider would end up doing, so values can be
    // chosen to a thousandth with no pixel rounding. No range is applied here; what is stored
    // depends on the row.
    static void slide(const tb::Table& t, const char* name, double v) {
        const auto* s = tb::slider(t, name);
        ASSERT_NE(s, nullptr) << name;
        s->row.write(v);
    }
    // Turns the visible text into its index before writing, so a reordered menu does not break the
    // tests. An unknown text gives -1 from indexOf, which the assertion stops before the write.
    static void choose(const tb::Table& t, const char* name, const QString& text) {
        const auto* p = tb::picker(t, name);
        ASSERT_NE(p, nullptr) << name;
        const int index = int(p->texts.indexOf(text));
        ASSERT_GE(index, 0) << text.toStdString();
        p->write(index);
    }

    // Owns the scroll areas from host. A test may keep several alive at once, so later hosts do
    // not invalidate pointers taken from earlier ones.
    std::vector<std::unique_ptr<QWidget>> hosts_;
};

// These calls depend on the Overlay value alone, so a plain TEST is enough and no editor is
// opened.
TEST(OverlayKinds, eachKindOpensWithItsHeaderAndItsSections) {
    Overlay o;
    EXPECT_STREQ(tb::kindHeader(Overlay::Kind::text).title, "Texto");
    EXPECT_STREQ(tb::kindHeader(Overlay::Kind::motion).symbol, "sparkles.rectangle.stack");
    EXPECT_STREQ(tb::kindHeader(Overlay::Kind::card).title, "Cena animada");
    using Names = std::vector<std::string>;
    // The overlay is still default-built at this point, and that has to count as a text. Vectors
    // compare element by element, so the order of the sections is checked along with their names.
    EXPECT_EQ(tb::overlaySectionNames(o), (Names{"texto", "destaque", "fonte", "corEContorno", "sombra", "fundo",
                                                 "posicaoEGiro", "animacao", "mais", "movimento", "tempo"}));
    struct Case {
        Overlay::Kind kind;
        std::optional<MediaLayout> layout;
        bool movement;
    };
    // Movement depends on the layout as well as the kind: media in a window has it, media with no
    // layout does not. Both fields are assigned on each pass, since o is reused and the window
    // would otherwise carry over to the next case.
    for (const Case& c : {Case{Overlay::Kind::shape, std::nullopt, true},
                          Case{Overlay::Kind::media, MediaLayout::window, true},
                          Case{Overlay::Kind::media, std::nullopt, false},
                          Case{Overlay::Kind::zoom, std::nullopt, false},
                          Case{Overlay::Kind::sound, std::nullopt, false},
                          Case{Overlay::Kind::card, std::nullopt, false},
                          Case{Overlay::Kind::motion, std::nullopt, false}}) {
        o.kind = c.kind;
        o.layout = c.layout;
        EXPECT_EQ(tb::hasMovement(o), c.movement) << int(c.kind);
        EXPECT_EQ(tb::overlaySectionNames(o).back(), "tempo");
    }
}

// One table serves the whole test while the project changes under it. Its rows therefore have to
// look the overlay up at each read, write and visibility check; values captured when the table was
// built would fail the later assertions.
TEST_F(InspectorText, theTextRowsStoreEachValueInItsForm) {
    Editor& e = opened(fixture());
    e.setSelection(e.project().overlays[0].id);
    const ui::OverlayBinding b(e, e.project().overlays[0]);
    const tb::Table t = tb::textTable(b, {});
    // Returns a copy of the overlay as it is now. A reference kept across edits could point at
    // replaced or erased storage.
    auto live = [&] { return e.project().overlays[0]; };

    // Every look field absent: white letters, outline 5 in black, nothing else.
    EXPECT_EQ(entry<rows::ColourWell>(t, "corDaLetra")->read().value_or("#FFFFFF"), "#FFFFFF");
    EXPECT_DOUBLE_EQ(tb::slider(t, "contorno")->row.read(), 5);
    EXPECT_FALSE(entry<rows::Switch>(t, "gradiente")->read());
    // shown answers for the current values: with no gradient, shadow or box set, their dependent
    // rows are in the table but hidden.
    EXPECT_FALSE(tb::shown(t, "segundaCor"));
    EXPECT_FALSE(tb::shown(t, "desfoque"));
    EXPECT_FALSE(tb::shown(t, "cantosDoFundo"));

    // One write and its expected result. An empty stored means the field must be absent
    // afterwards, not merely equal to the default; the getter returns an optional so that the two
    // can be told apart.
    struct Edge {
        const char* row;
        double value;
        std::function<std::optional<double>(const Overlay&)> field;
        std::optional<double> stored;
    };
    // Mostly values on either side of the point where a field is dropped. An outline of 5.005 is
    // within a hair of the default 5 and clears the field, while 5.02 is kept exactly, without
    // rounding. An opacity of 0.6 is stored although 0.6 is also what the row shows when nothing
    // is stored. The height is a plain number, wrapped in an optional just to fit the getter's
    // type.
    const Edge edges[] = {
        {"contorno", 5.005, [](const Overlay& o) { return o.outline; }, std::nullopt},
        {"contorno", 5.02, [](const Overlay& o) { return o.outline; }, 5.02},
        {"cantosDoFundo", 17.6, [](const Overlay& o) { return o.boxRadius; }, std::nullopt},
        {"cantosDoFundo", 17.5, [](const Overlay& o) { return o.boxRadius; }, 17.5},
        {"tamanho", 96, [](const Overlay& o) { return o.size; }, 96},
        {"esquerdaDireita", 0.495, [](const Overlay& o) { return o.x; }, std::nullopt},
        {"esquerdaDireita", 0.48, [](const Overlay& o) { return o.x; }, 0.48},
        {"espacoEntreLetras", 0.004, [](const Overlay& o) { return o.spacing; }, std::nullopt},
        {"espacoEntreLetras", -0.005, [](const Overlay& o) { return o.spacing; }, -0.005},
        {"desfoque", 10.04, [](const Overlay& o) { return o.shadowBlur; }, std::nullopt},
        {"distancia", 6.06, [](const Overlay& o) { return o.shadowDistance; }, 6.06},
        {"opacidadeDoFundo", 0.6, [](const Overlay& o) { return o.boxOpacity; }, 0.6},
        {"altura", 0.05, [](const Overlay& o) { return std::optional(o.y); }, 0.05},
    };
    // The writes pile up on the same overlay in this order. Some of these rows are hidden at this
    // point, such as the box corners, so a write must not depend on the row being shown.
    for (const Edge& c : edges) {
        slide(t, c.row, c.value);
        EXPECT_EQ(c.field(live()), c.stored) << c.row << " " << c.value;
    }
    // An outline at 0 hides its colour.
    slide(t, "contorno", 0);
    EXPECT_FALSE(tb::shown(t, "corDoContorno"));

    // The gradient comes back with its own second colour; neon off is absent.
    const auto* gradient = entry<rows::Switch>(t, "gradiente");
    // Gives the gradient a colour other than its own, so the next steps can tell whether it is
    // remembered. It is not: #112233 goes when the switch is turned off, and turning it on writes
    // #FF4F6D.
    entry<rows::ColourWell>(t, "segundaCor")->write("#112233");
    gradient->write(false);
    EXPECT_FALSE(live().color2);
    gradient->write(true);
    EXPECT_EQ(live().color2, "#FF4F6D");
    entry<rows::Switch>(t, "neon")->write(true);
    EXPECT_EQ(live().glow, true);
    entry<rows::Switch>(t, "neon")->write(false);
    // has_value() separates an absent field from a stored false. Neon goes back to absent, unlike
    // the zoom's "suave" switch, which does store false.
    EXPECT_FALSE(live().glow.has_value());

    // The box's opacity shows 0.6 without a colour and 1 with one.
    e.editProject([](Project& p) { p.overlays[0].boxOpacity.reset(); });
    entry<rows::Switch>(t, "fundo")->write(true);
    EXPECT_DOUBLE_EQ(tb::slider(t, "opacidadeDoFundo")->row.read(), 0.6);
    entry<rows::ColourWell>(t, "corDoFundo")->write("#FFFFFF");
    EXPECT_DOUBLE_EQ(tb::slider(t, "opacidadeDoFundo")->row.read(), 1);

    // An unreadable colour shows the accent yellow and stays stored.
    e.editProject([](Project& p) { p.overlays[0].color = "amarelo"; });
    EXPECT_EQ(entry<rows::ColourWell>(t, "corDaLetra")->read(), "#FFD400");
    EXPECT_EQ(live().color, "amarelo");

    // Font, weight and alignment clear at their default choice.
    choose(t, "fonte", QString::fromStdString(Composer::fonts().back()));
    EXPECT_EQ(live().font, Composer::fonts().back());
    choose(t, "fonte", "A do vídeo");
    EXPECT_FALSE(live().font);
    choose(t, "espessura", "Negrito");
    EXPECT_EQ(live().weight, 9);
    choose(t, "espessura", "Pesada");
    EXPECT_FALSE(live().weight);
    // A weight of 7 matches none of the menu's choices. The row answers -1, which a combo box
    // shows as no selection, instead of claiming a weight the text does not have.
    e.editProject([](Project& p) { p.overlays[0].weight = 7; });
    EXPECT_EQ(tb::picker(t, "espessura")->read(), -1);
    // The two functions must agree on the default: no stored alignment reads as index 1, and index
    // 1 stores nothing.
    EXPECT_EQ(tb::alignmentIndex(std::nullopt), 1);
    EXPECT_EQ(tb::storedAlignment(0), "left");
    EXPECT_FALSE(tb::storedAlignment(1));

    // "Pulo" clears the entrance and hides its duration.
    choose(t, "entrada", "Subir");
    EXPECT_EQ(live().animation, TextAnimation::rise);
    choose(t, "entrada", "Pulo");
    EXPECT_FALSE(live().animation);

    // A write after the text is gone is dropped.
    e.editProject([](Project& p) { p.overlays.erase(p.overlays.begin()); });
    const Project without = e.project();
    slide(t, "tamanho", 120);
    EXPECT_EQ(e.project(), without);
}

// Covers the kinds whose stored forms differ from the text's: here some defaults are written out
// instead of cleared. The four overlays follow the fixture's own, so at(0) to at(3) are the shape,
// card, sound and zoom at indices 4 to 7.
TEST_F(InspectorText, shapeCardSoundAndZoomRowsStoreTheirForms) {
    Project p = fixture();
    Overlay shape, card, sound, zoom;
    shape.kind = Overlay::Kind::shape;
    card.kind = Overlay::Kind::card;
    card.kicker = "Antes";
    sound.kind = Overlay::Kind::sound;
    sound.sound = "pop";
    sound.text = "Também falo";
    sound.duration = 3;
    zoom.kind = Overlay::Kind::zoom;
    zoom.scale = 1.2;
    zoom.smooth = true;
    for (const Overlay& o : {shape, card, sound, zoom}) p.overlays.push_back(o);
    Editor& e = opened(p);
    auto at = [&](size_t i) { return e.project().overlays[4 + i]; };
    // at(i) returns a temporary copy that is gone once the binding is made, so the binding must
    // keep what it needs to find the overlay again.
    auto bind = [&](size_t i) { return ui::OverlayBinding(e, at(i)); };

    // Shape: no kind reads as a circle and a pick stores it; size 1 is stored.
    const tb::Table s = tb::shapeTable(bind(0));
    EXPECT_EQ(tb::picker(s, "forma")->read(), 0);
    // "Círculo" is already what the row shows, yet picking it has to store circle. The text's font
    // and weight do the opposite and clear at their default.
    choose(s, "forma", "Círculo");
    EXPECT_EQ(at(0).shape, ShapeKind::circle);
    slide(s, "tamanhoDaForma", 1);
    EXPECT_EQ(at(0).size, 1);
    // No colour of its own: the accent yellow, then the captions' highlight, nothing stored.
    EXPECT_EQ(entry<rows::ColourWell>(s, "cor")->read(), "#FFD400");
    // captionStyle may be absent, so it is created before its colour is set. The table was built
    // before this edit and still has to pick up the new highlight, so the fallback is worked out
    // at read time.
    e.editProject([](Project& p) { p.captionStyle = CaptionStyle{}; p.captionStyle->color = "#00FF00"; });
    EXPECT_EQ(entry<rows::ColourWell>(s, "cor")->read(), "#00FF00");
    EXPECT_FALSE(at(0).color);

    // Card: a title card by default; the items keep empty lines; "R$|" as typed.
    const tb::Table c = tb::cardTable(bind(1), CardKind::title);
    EXPECT_EQ(tb::picker(c, "tipoDeCena")->read(), 0);
    EXPECT_TRUE(tb::find(c, "emCima"));
    // Splitting keeps what lies between line breaks even when it is empty, so "um" followed by a
    // break gives two items. Dropping the empty one would swallow the new line while the user is
    // still typing. Wholly empty text stores nothing.
    EXPECT_EQ(tb::storedItems("um\n\ntrês"), (std::vector<std::string>{"um", "", "três"}));
    EXPECT_EQ(tb::storedItems("um\n"), (std::vector<std::string>{"um", ""}));
    EXPECT_FALSE(tb::storedItems(""));
    EXPECT_EQ(tb::itemsText(std::vector<std::string>{"a", "", "c"}), "a\n\nc");
    const tb::Table n = tb::cardTable(bind(1), CardKind::number);
    entry<rows::TextField>(n, "antesDepois")->write("R$|");
    EXPECT_EQ(at(1).kicker, "R$|");
    entry<rows::TextField>(n, "antesDepois")->write("");
    EXPECT_FALSE(at(1).kicker);
    const tb::Table l = tb::cardTable(bind(1), CardKind::lowerThird);
    EXPECT_FALSE(tb::find(l, "emCima"));
    // Changes the stored card to a list, though c was built for a title; a table's own set of rows
    // was fixed by the kind it was built with.
    choose(c, "tipoDeCena", "Lista");
    EXPECT_EQ(at(1).card, CardKind::list);

    // Sound: an effect wins over a narration; "Boom" sets its length too.
    const tb::Table so = tb::soundTable(bind(2));
    ASSERT_TRUE(tb::picker(so, "som"));
    EXPECT_FALSE(tb::find(so, "narracao"));
    choose(so, "som", "Boom");
    EXPECT_EQ(at(2).sound, "boom");
    // The overlay started at 3 s. Choosing the effect writes both the sound and the length in one
    // go.
    EXPECT_DOUBLE_EQ(at(2).duration, 0.9);
    // Neither end of the range is dropped: 1 is stored although it is full volume, and 0 must not
    // be confused with an absent field.
    slide(so, "volume", 1);
    EXPECT_EQ(at(2).volume, 1);
    slide(so, "volume", 0);
    EXPECT_EQ(at(2).volume, 0);

    // Zoom: "Suave" off stores false, not none.
    const tb::Table z = tb::zoomTable(bind(3));
    entry<rows::Switch>(z, "suave")->write(false);
    // Comparing the optional with false fails if the field is absent, so this proves that false
    // itself was written.
    EXPECT_EQ(at(3).smooth, false);
    slide(z, "forca", 1.5);
    EXPECT_DOUBLE_EQ(at(3).scale, 1.5);
}

// The test creates none of these files, so the rows have to judge picture or video by the file's
// name.
TEST_F(InspectorText, theMediaRowsFollowTheFileAndTheLayout) {
    Project p = fixture();
    Overlay still, movie, unknown;
    // Loops over pointers, since looping over values would set the kind on copies.
    for (Overlay* o : {&still, &movie, &unknown}) o->kind = Overlay::Kind::media;
    still.media = Url::file("/tmp/foto.png");
    movie.media = Url::file("/tmp/filme.mp4");
    unknown.media = Url::file("/tmp/coisa.xyzq");
    for (const Overlay& o : {still, movie, unknown}) p.overlays.push_back(o);
    Editor& e = opened(p);
    auto at = [&](size_t i) { return e.project().overlays[4 + i]; };
    auto bind = [&](size_t i) { return ui::OverlayBinding(e, at(i)); };

    // A picture: no sound, no start, a loop; a video (or an unknown type) the other way round.
    for (size_t i : {0u, 1u, 2u}) {
        const tb::Table t = tb::mediaTable(bind(i));
        const bool picture = i == 0;
        EXPECT_EQ(tb::shown(t, "somDoOutroVideo"), !picture) << i;
        EXPECT_EQ(tb::shown(t, "enquantoAparece"), picture) << i;
    }
    // Built while the film has no layout, which is why the window size is hidden just below. The
    // same table is used after the layout changes.
    const tb::Table m = tb::mediaTable(bind(1));
    EXPECT_FALSE(tb::shown(m, "tamanhoDaJanela"));

    struct Edge {
        const char* row;
        double value;
        std::function<std::optional<double>(const Overlay&)> field;
        std::optional<double> stored;
    };
    // Index 5 in the project is the film, at(1) in this test's terms.
    e.editProject([](Project& p) { p.overlays[5].layout = MediaLayout::window; });
    // A near-silent volume of 0.005 and a window size of 1.004 clear their fields; 0.5 and 0.99
    // are kept as written. So no stored volume means no sound from the other video.
    const Edge edges[] = {
        {"somDoOutroVideo", 0.005, [](const Overlay& o) { return o.mediaVolume; }, std::nullopt},
        {"somDoOutroVideo", 0.5, [](const Overlay& o) { return o.mediaVolume; }, 0.5},
        {"tamanhoDaJanela", 1.004, [](const Overlay& o) { return o.size; }, std::nullopt},
        {"tamanhoDaJanela", 0.99, [](const Overlay& o) { return o.size; }, 0.99},
    };
    for (const Edge& c : edges) {
        slide(m, c.row, c.value);
        EXPECT_EQ(c.field(at(1)), c.stored) << c.row << " " << c.value;
    }
    // Ducking: off stores false, on again removes it.
    entry<rows::Switch>(m, "abaixarQuandoFala")->write(false);
    // The third way a switch is stored: absent means on, and just the off state is written.
    EXPECT_EQ(at(1).duck, false);
    entry<rows::Switch>(m, "abaixarQuandoFala")->write(true);
    EXPECT_FALSE(at(1).duck.has_value());

    // The removal choice as shown.
    Overlay o;
    EXPECT_EQ(tb::removalChoice(o), "");
    // The order of these steps matters. Green in lower case reads as "canto" and blue reads as its
    // own value. The chroma is still blue when cutPerson is turned on, so the last check shows
    // that cutting out the person wins over a colour.
    o.chroma = "#00ff00";
    EXPECT_EQ(tb::removalChoice(o), "canto");
    o.chroma = "#0000FF";
    EXPECT_EQ(tb::removalChoice(o), "#0000FF");
    o.cutPerson = true;
    EXPECT_EQ(tb::removalChoice(o), "pessoa");

    // A late result of an older change of the same field is dropped.
    auto& order = tb::PreparedOrder::shared();
    const Uuid id = Uuid::random();
    const int first = order.issue(id, "feather"), second = order.issue(id, "feather");
    // A job takes a number when it starts and asks accept when it ends. Here the second change
    // finishes first and is let through; the first then arrives late and is refused, so an old
    // result cannot overwrite a newer one. The count is kept per field, so a border colour of the
    // same overlay is not affected.
    EXPECT_TRUE(order.accept(id, "feather", second));
    EXPECT_FALSE(order.accept(id, "feather", first));
    EXPECT_TRUE(order.accept(id, "borderColor", order.issue(id, "borderColor")));
}

// The first text gets a look that is easy to recognise, plus a turn of 30. The second gets a blend
// of its own. That way the test can tell what the style carries over from what has to stay with
// each text.
TEST_F(InspectorText, theTextSectionsDriveWordsAndGiveTheirStyleToEveryText) {
    Project p = fixture();
    p.overlays[0].color = "#FF0000";
    p.overlays[0].size = 120;
    p.overlays[0].shadow = true;
    p.overlays[0].rotation = 30;
    p.overlays[1].blend = BlendMode::screen;
    Editor& e = opened(p);
    e.setSelection(e.project().overlays[0].id);
    QWidget* w = host(ui::makeOverlaySections(e, e.project().overlays[0], nullptr));
    EXPECT_EQ(part<QLabel>(w, "tituloItem")->text(), "Texto");
    snapshot(w, "inspetor-texto");

    // A word button toggles its stars.
    auto words = w->findChildren<QAbstractButton*>("palavra");
    ASSERT_EQ(words.size(), 2);
    // The starred word "mundo" keeps its stars; the click wraps the first word alone.
    QTest::mouseClick(words[0], Qt::LeftButton, {}, words[0]->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(e.project().overlays[0].text, "*Oi* *mundo*");
    // Moves the test clock past the commit delay, so the word change is settled before the style
    // is given out. Otherwise the single undo below could take back both.
    clock->advance(Editor::commitDelayMs);

    // "Este estilo em todos os textos": every text restyled, words, place,
    // turn and blend kept, the zoom untouched; one undo restores them all.
    stepsFromHere(e);
    const Project before = e.project();
    auto* all = part<QAbstractButton>(w, "estiloEmTodos");
    QTest::mouseClick(all, Qt::LeftButton, {}, all->rect().center());
    QApplication::processEvents();
    // Starts at 1 because text 0 is the source, and stops before the zoom at 3, which is compared
    // whole further down.
    for (int i = 1; i < 3; ++i) {
        const Overlay& o = e.project().overlays[size_t(i)];
        EXPECT_EQ(o.color, "#FF0000");
        EXPECT_EQ(o.size, 120);
        EXPECT_EQ(o.shadow, true);
        EXPECT_EQ(o.text, before.overlays[size_t(i)].text);
        EXPECT_EQ(o.y, before.overlays[size_t(i)].y);
        EXPECT_EQ(o.rotation, before.overlays[size_t(i)].rotation);
        EXPECT_EQ(o.blend, before.overlays[size_t(i)].blend);
    }
    EXPECT_EQ(e.project().overlays[3], before.overlays[3]);
    // No style was copied by hand in this test, so giving the style to the other texts must also
    // leave it ready to paste.
    EXPECT_TRUE(part<QAbstractButton>(w, "colarEstilo")->isEnabled());
    e.undo();
    EXPECT_EQ(e.project().overlays, before.overlays);
}

// Uses "Segundo texto" because it has no starred word, so the highlight colour starts hidden. Both
// widgets checked first exist from the start and are shown later without mounting the sections
// again.
TEST_F(InspectorText, theGalleryAppliesALookAndKeepsASavedStyleFirst) {
    Editor& e = opened(fixture());
    e.setSelection(e.project().overlays[1].id);
    QWidget* w = host(ui::makeOverlaySections(e, e.project().overlays[1], nullptr));
    EXPECT_FALSE(w->findChild<QWidget*>("meusEstilos")->isVisible());
    EXPECT_FALSE(w->findChild<QWidget*>("corDoDestaque")->isVisible());

    // "Elegante" changes the look, keeps the words; one undo brings it back.
    stepsFromHere(e);
    // A copy, so it still holds the old look after the click changes the project.
    const Overlay before = e.project().overlays[1];
    auto tiles = w->findChildren<QAbstractButton*>("estiloPronto");
    ASSERT_EQ(tiles.size(), 18);
    // Finds the tile by its caption, so the order of the gallery is free to change. The count
    // above does pin how many built-in looks there are.
    auto elegant = std::find_if(tiles.begin(), tiles.end(), [](auto* t) { return t->text() == "Elegante"; });
    ASSERT_NE(elegant, tiles.end());
    QTest::mouseClick(*elegant, Qt::LeftButton, {}, (*elegant)->rect().center());
    EXPECT_NE(e.project().overlays[1], before);
    EXPECT_EQ(e.project().overlays[1].text, before.text);
    // Lets the look settle as a step before it is undone.
    clock->advance(Editor::commitDelayMs);
    e.undo();
    EXPECT_EQ(e.project().overlays[1], before);

    // "Guardar este estilo": a first tile named after the text, kept for every project.
    auto* save = part<QAbstractButton>(w, "guardarEstilo");
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    QApplication::processEvents();
    EXPECT_TRUE(w->findChild<QWidget*>("meusEstilos")->isVisible());
    // Looked up after the click, because saving is what adds the tile. Its caption comes from the
    // overlay's text.
    auto mine = w->findChildren<QAbstractButton*>("meuEstilo");
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(mine.front()->text(), "Segundo texto");
    // The style goes to the defaults under this key and not into the project, which is how other
    // projects can see it. Just the presence of the name is checked, leaving the stored format
    // free.
    EXPECT_TRUE(e.services().defaults->text("estilosDeTexto").value_or("").find("Segundo texto") != std::string::npos);

    // The first marked word brings the highlight colour.
    auto words = w->findChildren<QAbstractButton*>("palavra");
    ASSERT_EQ(words.size(), 2);
    // Stars the second word. The highlight colour has nothing to act on until a word is marked,
    // and its row has to appear in the sections already on screen.
    QTest::mouseClick(words[1], Qt::LeftButton, {}, words[1]->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(e.project().overlays[1].text, "Segundo *texto*");
    EXPECT_TRUE(w->findChild<QWidget*>("corDoDestaque")->isVisible());
}

// Moves the playhead with the sections on screen and checks that the same widgets change state. A
// rebuild would leave the pointers taken here dangling and would drop a press or focus in
// progress.
TEST_F(InspectorText, movementAndTimeFollowThePlayheadWithoutARebuild) {
    EXPECT_EQ(tb::movementHint(0).left(7), "Parado.");
    EXPECT_EQ(tb::movementHint(3), "3 pontos: anda de um ao outro. Arraste na prévia para mudar o ponto deste instante.");

    Editor& e = opened(fixture());
    // A reference into the project, used just until the sections are built. After the length
    // changes below, the overlay is read again through e.project().
    const Overlay& zoom = e.project().overlays[3];  // 4 s to 5.5 s, no movement
    e.setSelection(zoom.id);
    QWidget* w = host(ui::makeOverlaySections(e, zoom, nullptr));
    EXPECT_FALSE(w->findChild<QWidget*>("movimento"));
    EXPECT_EQ(part<QLabel>(w->findChild<QWidget*>("apareceEm"), "rotulo")->text(), "Aparece em 0:04,0");

    auto* start = part<QAbstractButton>(w, "comecarAqui");
    auto* end = part<QAbstractButton>(w, "terminarAqui");
    const QWidget* table = start->window();
    // Ending the block at 4.05 would leave 0.05 s, less than the 0.1 s minimum, so that button
    // goes off. Starting there leaves 1.45 s and stays possible. At 5.45 it is the other way
    // round: starting would leave 0.05 s.
    e.setTime(4.05);  // within 0.1 s after the start
    QApplication::processEvents();
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(end->isEnabled());
    e.setTime(5.45);  // within 0.1 s before the end
    QApplication::processEvents();
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(end->isEnabled());
    EXPECT_EQ(start->window(), table);
    EXPECT_EQ(part<QAbstractButton>(w, "comecarAqui"), start);  // the same widgets, refreshed

    // "Fica" steps the length by 0.1 s, no lower than 0.1.
    auto* longer = part<QAbstractButton>(w->findChild<QWidget*>("fica"), "mais");
    QTest::mouseClick(longer, Qt::LeftButton, {}, longer->rect().center());
    // One step on the fixture's 1.5 s. The comparison allows for the rounding of adding 0.1 in
    // floating point.
    EXPECT_DOUBLE_EQ(e.project().overlays[3].duration, 1.6);

    // A text: the movement section with its points, the orange line outside the block.
    const Overlay& text = e.project().overlays[0];  // 1 s to 2.5 s
    e.setSelection(text.id);
    QWidget* t = host(ui::makeOverlaySections(e, text, nullptr));
    // The text begins at 1 s, so 0.5 lies outside its block. A point placed there would belong to
    // no moment of the text, which is why the button is off and the warning shows.
    e.setTime(0.5);
    QApplication::processEvents();
    EXPECT_FALSE(part<QAbstractButton>(t, "porPonto")->isEnabled());
    EXPECT_TRUE(t->findChild<QWidget*>("foraDoBloco")->isVisible());
    e.setTime(1.5);
    QApplication::processEvents();
    EXPECT_FALSE(t->findChild<QWidget*>("foraDoBloco")->isVisible());
    auto* point = part<QAbstractButton>(t, "porPonto");
    QTest::mouseClick(point, Qt::LeftButton, {}, point->rect().center());
    QApplication::processEvents();
    // The keys field may be absent, so an empty list stands in for it and a missing point is
    // reported as 0 instead of reading an empty optional.
    EXPECT_EQ(e.project().overlays[0].keys.value_or(std::vector<Keyframe>{}).size(), 1u);
    EXPECT_TRUE(t->findChild<QWidget*>("tirarMovimento")->isVisible());
}

// The two clips hold 8 s, so the anchor at 100 has no place on the timeline. The time rows have no
// moment to show and are hidden, though the widgets still exist. Duplicate and delete stay, so the
// text can still be dealt with.
TEST_F(InspectorText, aTextAnchoredInACutShowsOnlyItsMessageAndItsActions) {
    Project p = fixture();
    p.overlays[0].sourceStart = 100;  // no clip holds this moment
    Editor& e = opened(p);
    e.setSelection(e.project().overlays[0].id);
    QWidget* w = host(ui::makeOverlaySections(e, e.project().overlays[0], nullptr));
    EXPECT_TRUE(w->findChild<QWidget*>("cortado")->isVisible());
    EXPECT_FALSE(w->findChild<QWidget*>("apareceEm")->isVisible());
    EXPECT_FALSE(w->findChild<QWidget*>("comecarAqui")->isVisible());
    EXPECT_TRUE(part<QAbstractButton>(w, "duplicar")->isVisible());
    EXPECT_TRUE(part<QAbstractButton>(w, "apagar")->isVisible());
}

// One overlay goes through several templates in a row, and each check builds on what the previous
// ones left. Samples fill gaps, so content the user has entered survives a change of template.
TEST(MotionTemplates, aChosenTemplateTakesSampleItemsAndNumberOnlyWhereMissing) {
    Overlay o;
    o.kind = Overlay::Kind::motion;
    o.layout = MediaLayout::split;
    const Overlay list = Motions::sample(MotionTemplate::list);
    // items is absent here, so the sample's are taken. Once set to "um" and "dois" below, they
    // survive the move to number, which fills just the missing stat.
    tb::chooseTemplate(o, MotionTemplate::list, list);
    EXPECT_EQ(o.items, list.items);
    o.items = std::vector<std::string>{"um", "dois"};
    const Overlay number = Motions::sample(MotionTemplate::number);
    tb::chooseTemplate(o, MotionTemplate::number, number);
    EXPECT_EQ(o.items, (std::vector<std::string>{"um", "dois"}));
    EXPECT_EQ(o.stat, number.stat);
    // Now the stat is the user's own too, and choosing steps has to leave it as it is.
    o.stat = "R$|10|";
    tb::chooseTemplate(o, MotionTemplate::steps, Motions::sample(MotionTemplate::steps));
    EXPECT_EQ(o.stat, "R$|10|");
    EXPECT_EQ(o.layout, MediaLayout::split);
    // The split layout came through list, number and steps; cta is the one that clears it. Going
    // on to title afterwards does not bring it back.
    tb::chooseTemplate(o, MotionTemplate::cta, Motions::sample(MotionTemplate::cta));
    EXPECT_FALSE(o.layout);
    tb::chooseTemplate(o, MotionTemplate::title, Motions::sample(MotionTemplate::title));
    EXPECT_EQ(o.template_, MotionTemplate::title);
    EXPECT_FALSE(o.layout);
}

TEST_F(InspectorText, aChangedMotionFieldRendersOnceAndLandsOneStep) {
    Project p = fixture();
    Overlay motion = Motions::sample(MotionTemplate::list);
    motion.sourceStart = 1;
    motion.duration = 2;
    p.overlays.push_back(motion);
    Editor& e = opened(p);
    // Shared, because the lambda is copied into the editor's engines while the test keeps reading
    // the same counter. The test reads it after idle, once the work has ended.
    auto renders = std::make_shared<int>(0);
    MotionEngines engines;
    // Returns a path at once without making a film. The file does not need to exist for the change
    // to land.
    engines.render = [renders](const Overlay&, Motion::CanvasSize, double, const Motion::Progress&) {
        ++*renders;
        return Url::file("/tmp/motion.mov");
    };
    e.motion().setMotionEngines(engines);
    e.setSelection(motion.id);
    QWidget* w = host(ui::makeOverlaySections(e, e.project().overlays.back(), nullptr));
    snapshot(w, "inspetor-motion");
    EXPECT_EQ(w->findChildren<QWidget*>("itemDoMotion").size(), qsizetype(motion.items->size()));

    auto* selo = w->findChild<QWidget*>("selo")->findChild<QLineEdit*>("campo");
    stepsFromHere(e);
    selo->setFocus();
    QTest::keyClick(selo, Qt::Key_Return);  // unchanged: nothing
    idle(e);
    EXPECT_EQ(*renders, 0);
    // setText alone does not commit anything; the Return key does. Ending an edit can be signalled
    // more than once by a line edit, on Return and on losing focus, so the counts of one below
    // matter.
    selo->setText("NOVO SELO");
    QTest::keyClick(selo, Qt::Key_Return);
    idle(e);
    EXPECT_EQ(*renders, 1);
    EXPECT_EQ(e.project().overlays.back().kicker, "NOVO SELO");
    EXPECT_EQ(steps(e), 1);

    // "Mais um item" appends and clears the item times; the rows follow.
    e.editProject([](Project& p) { p.overlays.back().itemTimes = std::vector<double>{0.5}; });
    auto* more = part<QAbstractButton>(w, "maisUmItem");
    QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
    idle(e);
    EXPECT_EQ(e.project().overlays.back().items->back(), "NOVO ITEM");
    EXPECT_FALSE(e.project().overlays.back().itemTimes);
    QApplication::processEvents();
    // motion is the local copy from before the edits, so its size plus one is the expected number
    // of rows.
    EXPECT_EQ(w->findChildren<QWidget*>("itemDoMotion").size(), qsizetype(motion.items->size() + 1));
}

// Segments are found by the row's name plus an index, such as "forma1". A shape choice is stored
// at once, while a motion choice needs a render first, which is why idle follows those clicks.
TEST_F(InspectorText, shapeKindMotionColoursAndWindowAreSegmentsThatStoreTheirChoice) {
    Project p = fixture();
    Overlay shape;
    shape.kind = Overlay::Kind::shape;
    p.overlays.push_back(shape);
    Overlay motion = Motions::sample(MotionTemplate::list);
    motion.sourceStart = 1;
    motion.duration = 2;
    p.overlays.push_back(motion);
    Editor& e = opened(p);
    MotionEngines engines;
    engines.render = [](const Overlay&, Motion::CanvasSize, double, const Motion::Progress&) {
        return Url::file("/tmp/motion.mov");
    };
    e.motion().setMotionEngines(engines);
    auto segment = [](QWidget* w, const QString& name) { return w->findChild<QAbstractButton*>(name); };
    // Looks for a visible label with exactly this text. Checking visibility matters, since a
    // hidden label would otherwise pass for one the user can read.
    auto labelShown = [](QWidget* w, const char* text) {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == text) return true;
        return false;
    };

    // "Forma": three segments, no label of its own, none stored reads "Círculo".
    QWidget* s = host(ui::makeOverlaySections(e, e.project().overlays[4], nullptr));
    EXPECT_EQ(s->findChild<QComboBox*>("forma"), nullptr);
    ASSERT_NE(segment(s, "forma2"), nullptr);
    EXPECT_EQ(segment(s, "forma1")->text(), "Seta");
    EXPECT_TRUE(segment(s, "forma0")->isChecked());
    auto* track = part<ui::Segmentos>(s, "forma");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->accessibleName(), "Forma");
    // The cast is unchecked and holds as long as the segments sit directly inside their Row. A
    // null label is expected here because the name is carried by accessibleName instead.
    EXPECT_EQ(static_cast<rows::Row*>(track->parentWidget())->label(), nullptr);
    QTest::mouseClick(segment(s, "forma1"), Qt::LeftButton);
    EXPECT_EQ(e.project().overlays[4].shape, ShapeKind::arrow);
    EXPECT_TRUE(segment(s, "forma1")->isChecked());
    snapshot(s, "inspetor-forma-segmentos");

    // "Cores" and "Você" under their labels; a choice lands once the render does.
    e.setSelection(motion.id);
    QWidget* m = host(ui::makeOverlaySections(e, e.project().overlays.back(), nullptr));
    for (const char* name : {"cores", "voce"}) EXPECT_EQ(m->findChild<QComboBox*>(name), nullptr) << name;
    EXPECT_TRUE(labelShown(m, "Cores"));
    EXPECT_TRUE(labelShown(m, "Você"));
    EXPECT_EQ(segment(m, "cores1")->text(), "Claro");
    EXPECT_EQ(segment(m, "voce1")->text(), "Na janela");
    EXPECT_TRUE(segment(m, "cores0")->isChecked());
    QTest::mouseClick(segment(m, "cores1"), Qt::LeftButton);
    idle(e);
    EXPECT_EQ(e.project().overlays.back().theme, MotionTheme::light);
    // Does not assume which layout the sample comes with: it clicks the segment that is not
    // current. Without a split it clicks "voce1" and expects a split; with one it clicks "voce0"
    // and expects it gone.
    const bool split = e.project().overlays.back().layout == MediaLayout::split;
    QTest::mouseClick(segment(m, split ? "voce0" : "voce1"), Qt::LeftButton);
    idle(e);
    EXPECT_EQ(e.project().overlays.back().layout == MediaLayout::split, !split);
    // The colours chosen earlier must still be checked, so the second render may not bring back
    // the old theme.
    EXPECT_TRUE(segment(m, "cores1")->isChecked());
    EXPECT_TRUE(segment(m, split ? "voce0" : "voce1")->isChecked());
    snapshot(m, "inspetor-motion-segmentos");
}

// Appended in this order, the shape, card, sound, window and picture take indices 4 to 8, which
// the numbers below rely on. The zoom comes from the fixture, at 3.
TEST_F(InspectorText, eachKindShowsItsSectionsAndASoftEdgeDragStartsOneJob) {
    Project p = fixture();
    Overlay shape, card, sound, window, picture;
    shape.kind = Overlay::Kind::shape;
    card.kind = Overlay::Kind::card;
    card.card = CardKind::number;
    card.text = "90";
    card.kicker = "R$|";
    sound.kind = Overlay::Kind::sound;
    sound.text = "Uma narração que fala bastante coisa sobre o assunto do vídeo";
    window.kind = picture.kind = Overlay::Kind::media;
    window.media = Url::file("/tmp/tela.mp4");
    window.layout = MediaLayout::window;
    window.borderColor = "#FFFFFF";
    picture.media = Url::file("/tmp/foto.jpg");
    for (Overlay* o : {&shape, &card, &sound, &window, &picture}) {
        o->sourceStart = 1;
        o->duration = 2;
        p.overlays.push_back(*o);
    }
    Editor& e = opened(p);
    const struct {
        size_t at;
        const char* snapshot;
        const char* title;
    } kinds[] = {{4, "inspetor-forma", "Forma"},        {5, "inspetor-cena", "Cena animada"},
                 {6, "inspetor-som", "Som"},            {3, "inspetor-zoom", "Zoom"},
                 {7, "inspetor-midia-janela", "Mídia por cima"}};
    for (const auto& k : kinds) {
        const Overlay o = e.project().overlays[k.at];
        e.setSelection(o.id);
        QWidget* w = host(ui::makeOverlaySections(e, o, nullptr));
        EXPECT_EQ(part<QLabel>(w, "tituloItem")->text(), k.title);
        snapshot(w, k.snapshot);
        // Movement only for shapes and windows; time on screen for all.
        EXPECT_EQ(w->findChild<QWidget*>("movimento") != nullptr, k.at == 4 || k.at == 7) << k.title;
        EXPECT_TRUE(w->findChild<QWidget*>("tempo")) << k.title;
    }

    // A picture: no sound, no start, no "behind".
    {
        const Overlay o = e.project().overlays[8];
        QWidget* w = host(ui::makeOverlaySections(e, o, nullptr));
        // The rows exist but are hidden for a picture. In the list of layouts, by contrast, the
        // choice is left out altogether, as findText giving -1 shows.
        EXPECT_FALSE(w->findChild<QWidget*>("somDoOutroVideo")->isVisible());
        EXPECT_FALSE(w->findChild<QWidget*>("comecaEm")->isVisible());
        auto* layouts = w->findChild<QWidget*>("comoAparece")->findChild<QComboBox*>();
        ASSERT_TRUE(layouts);
        EXPECT_EQ(layouts->findText("Tela verde"), -1);
        EXPECT_EQ(layouts->count(), 5);
    }

    // "Suavizar borda": a drag writes nothing until it is let go, then one job.
    const Overlay o = e.project().overlays[7];
    e.setSelection(o.id);
    QWidget* w = host(ui::makeOverlaySections(e, o, nullptr));
    auto* slider = part<QSlider>(w, "suavizarBorda");
    ASSERT_TRUE(slider);
    static_cast<QScrollArea*>(w)->ensureWidgetVisible(slider);
    QApplication::processEvents();
    // QSlider keeps its own option filling protected, so the option is built by hand to ask the
    // style where the handle is. The press has to land on the handle to begin a drag; on the
    // groove it would move the slider in another way.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.minimum = slider->minimum(), option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    option.orientation = Qt::Horizontal;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QPoint at = handle.center();
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    for (int move = 0; move < 4; ++move) {
        at.rx() += 20;
        // A move event names no button of its own and reports the left one as held. Without that
        // held button the slider would not take it as a drag.
        QMouseEvent drag(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(slider, &drag);
        QApplication::processEvents();
        // A job started by a move would show here at once. Four moves of 20 pixels must change
        // just the slider's own state.
        EXPECT_FALSE(e.busy()) << move;
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    // rfind from position 0 tests whether the message starts this way, leaving room for progress
    // after it. If no job is running, the empty string makes the check fail.
    EXPECT_EQ(e.busy().value_or("").rfind("Preparando a mídia…", 0), 0u);
}

// The menu has three named widths. A stored width that is none of them gets an extra fourth entry,
// so the menu can show it instead of appearing empty or claiming another width.
TEST_F(InspectorText, aWindowBorderNoEntryNamesShowsItsWidthAndItsBound) {
    Project p = fixture();
    Overlay window;
    window.kind = Overlay::Kind::media;
    window.media = Url::file("/tmp/tela.mp4");
    window.layout = MediaLayout::window;
    window.borderColor = "#FFFFFF";
    window.sourceStart = 1, window.duration = 2;
    p.overlays.push_back(window);
    Editor& e = opened(p);
    const struct {
        double width;
        const char* shown;
    } cases[] = {{2.5, "10% (o máximo)"}, {1, "10% (o máximo)"}, {0.03, "3%"}, {0.012, "Fina"}};
    for (const auto& c : cases) {
        // Written into the project directly, since no menu entry yields 2.5. The stored width may
        // exceed the bound; it is the drawn one that is limited, so 2.5 and 1 both show the same
        // maximum while 0.03 shows as 3%.
        e.editProject([&](Project& q) { q.overlays.back().borderWidth = c.width; });
        const Overlay o = e.project().overlays.back();
        EXPECT_EQ(o.drawnBorderWidth(), std::min(c.width, Overlay::kMaxBorderWidth));
        e.setSelection(o.id);
        QWidget* w = host(ui::makeOverlaySections(e, o, nullptr));
        auto* menu = part<QComboBox>(w, "espessura");
        ASSERT_TRUE(menu) << c.width;
        EXPECT_EQ(menu->currentText(), QString::fromUtf8(c.shown)) << c.width;
        EXPECT_EQ(menu->count(), c.width == 0.012 ? 3 : 4) << c.width;
        if (c.width == 2.5) snapshot(w, "inspetor-borda-larga");
    }
}

// No engine is replaced here: the picture is written to disk and really goes through the worker,
// so idle has to follow each choice before the project is read.
TEST_F(InspectorText, theBackgroundRowsKeyAColourTuneHowMuchGoesAndTakeItOff) {
    // A small green picture, keyed for real on the worker.
    const fs::path picture = folder_ / "verde.png";
    QImage green(64, 64, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    ASSERT_TRUE(green.save(QString::fromStdString(picture.string())));
    Project p = fixture();
    Overlay media;
    media.kind = Overlay::Kind::media;
    media.media = Url::file(picture.string());
    media.sourceStart = 1, media.duration = 2;
    p.overlays.push_back(media);
    Editor& e = opened(p);
    e.setSelection(e.project().overlays.back().id);
    QWidget* w = host(ui::makeOverlaySections(e, e.project().overlays.back(), nullptr));
    auto* fundo = part<QComboBox>(w, "tirarOFundo");
    ASSERT_TRUE(fundo);
    EXPECT_EQ(fundo->currentText(), "Não");
    auto* quanto = w->findChild<QWidget*>("quantoSome");
    // Before a colour is chosen the row may be missing or merely hidden; either is accepted.
    EXPECT_TRUE(!quanto || !quanto->isVisible());
    // Stands in for a user's pick. setCurrentIndex does not emit activated, which a combo box
    // keeps for user actions, so it is sent by hand, after the index is set so that a handler
    // reading the menu sees the new choice. It hides the fixture's choose inside this test.
    const auto choose = [](QComboBox* menu, const QString& text) {
        const int index = menu->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        menu->setCurrentIndex(index);
        emit menu->activated(index);
        QApplication::processEvents();
    };

    choose(fundo, "Fundo verde");
    idle(e);
    EXPECT_EQ(e.project().overlays.back().chroma, "#00FF00");
    EXPECT_FALSE(e.project().overlays.back().chromaTolerance);  // "Normal" is stored absent
    EXPECT_FALSE(e.error());
    auto* amount = part<QComboBox>(w, "quantoSome");
    ASSERT_TRUE(amount);
    EXPECT_TRUE(amount->isVisible());
    EXPECT_EQ(amount->currentText(), "Normal");
    snapshot(w, "inspetor-tirar-o-fundo");

    // Changes how much goes and leaves the colour alone: the tolerance becomes 0.24 and the chroma
    // is still the green chosen before.
    choose(amount, "Muito");
    idle(e);
    EXPECT_EQ(e.project().overlays.back().chroma, "#00FF00");
    EXPECT_EQ(e.project().overlays.back().chromaTolerance, 0.24);

    choose(fundo, "Não");
    idle(e);
    EXPECT_FALSE(e.project().overlays.back().chroma);
    // The tolerance is cleared together with the colour, so a later key does not start from a
    // leftover "Muito".
    EXPECT_FALSE(e.project().overlays.back().chromaTolerance);
    EXPECT_FALSE(amount->isVisible());
    // One step for each of the three choices. The stored fields and the prepared picture must land
    // together, or this count would be higher.
    EXPECT_EQ(steps(e), 3);
}

// Uses words of very different lengths in a column 288 pixels wide, so they cannot share one line.
TEST_F(InspectorText, wordChipsShowWholeWordsAndWrapInsideTheColumn) {
    Project p = fixture();
    p.overlays[0].text = "Promoção relâmpago *imperdível* só hoje na loja física e no site";
    Editor& e = opened(p);
    e.setSelection(e.project().overlays[0].id);
    QWidget* w = host(ui::makeOverlaySections(e, e.project().overlays[0], nullptr));
    auto* box = part<QWidget>(w, "palavrasEmDestaque");
    auto words = box->findChildren<QAbstractButton*>("palavra");
    // The stars belong to the word they mark and do not make chips of their own.
    ASSERT_EQ(words.size(), 11);
    int lines = 0, lastTop = -1;
    for (QAbstractButton* word : words) {
        // A chip narrower than its size hint would have its text cut. The next check maps the
        // chip's right edge into the box, so one that sticks out of the column is caught too.
        EXPECT_GE(word->width(), word->sizeHint().width()) << word->text().toStdString();
        EXPECT_LE(word->mapTo(box, QPoint(word->width(), 0)).x(), box->width()) << word->text().toStdString();
        // A new top position means a new line. lastTop starts at -1, so the first chip counts as
        // line one. This needs the chips to come back in reading order.
        if (word->y() != lastTop) ++lines, lastTop = word->y();
    }
    EXPECT_GT(lines, 1);
    snapshot(box, "inspetor-palavras-em-destaque");
}

TEST_F(InspectorText, aTextOfFortyOneWordsOffersItsFirstForty) {
    Project p = fixture();
    std::string text;
    // Gives p0 to p40, 41 words, which is one more than the row offers.
    for (int i = 0; i < 41; ++i) text += "p" + std::to_string(i) + " ";
    p.overlays[0].text = text;
    Editor& e = opened(p);
    e.setSelection(e.project().overlays[0].id);
    QWidget* w = host(ui::makeOverlaySections(e, e.project().overlays[0], nullptr));
    EXPECT_EQ(w->findChildren<QAbstractButton*>("palavra").size(), 40);
}

}  // namespace
}  // namespace tovik::testing
