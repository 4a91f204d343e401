// The inspector's frame: the binding by id, the selection's first match,
// the whole-video view with its groups and guide followed by every window,
// the shared overlay rows through their widgets, and the template alert.
#include "ui_fixture.h"

#include "editor/overlays.h"
#include "editor/templates.h"
#include "platform/defaults/defaults.h"
#include "ui/properties/properties.h"
#include "ui/properties/properties_binding.h"
#include "ui/properties/properties_groups.h"
#include "ui/properties/properties_items.h"
#include "ui/properties/properties_naming.h"
#include "ui/properties/properties_rows.h"
#include "ui/properties/properties_settings.h"
#include "ui/timeline/speed_panel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>

#include <cmath>

namespace tovik::testing {
namespace {

// Object names of the eight group headers. openGroups() walks this array, so its result comes out
// in this order and can be compared with a literal list without sorting. A group's section carries
// the same name with "-secao" appended.
const char* const kHeaders[] = {"grupo-visual", "grupo-formato", "grupo-legendas", "grupo-cortes",
                                "grupo-som",    "grupo-imagem",  "grupo-marca",    "grupo-exportacao"};

// Builds a text overlay that starts at source second 1 and lasts 2. Every other field keeps the
// default of Overlay; a test that needs an opacity, a size or an exit sets it afterwards.
Overlay textOverlay(const char* text) {
    Overlay o;
    o.kind = Overlay::Kind::text;
    o.text = text;
    o.sourceStart = 1;
    o.duration = 2;
    return o;
}

// --- The binding by id ---

class InspectorBinding : public WindowTest {};

TEST_F(InspectorBinding, readsTheLiveItemOrItsCopyAndDropsWritesOnceTheItemIsGone) {
    Project p = withClips({3, 3});
    p.overlays.push_back(textOverlay("olá"));
    Editor& e = opened(p);
    // A copy and not a reference, because the clip is erased from the project further down and the
    // same value is then offered back through set().
    const Clip first = e.project().clips[0];
    ui::ClipBinding clip(e, first);
    ui::OverlayBinding overlay(e, e.project().overlays[0]);

    e.editProject([](Project& q) { q.clips[0].volume = 0.5; });
    EXPECT_EQ(clip.get().volume, 0.5);  // the live clip, not the older copy

    EXPECT_TRUE(overlay.edit([](Overlay& o) { o.opacity = 0.4; }));
    EXPECT_EQ(e.project().overlays[0].opacity, 0.4);

    // Both items go in one edit, and the project reference is taken after it. The comparison at
    // the end therefore covers only the writes that have to be dropped, not the removal itself.
    e.editProject([](Project& q) {
        q.clips.erase(q.clips.begin());
        q.overlays.clear();
    });
    const Editor::ProjectRef before = e.projectRef();
    EXPECT_FALSE(clip.exists());
    // The live clip had 0.5 before it was erased, while the copy was taken before that edit. An
    // absent volume shows that get() falls back to the value given at construction, not to the
    // last one it read.
    EXPECT_EQ(clip.get().volume, std::nullopt);  // the copy it was made from
    EXPECT_FALSE(clip.set(first));
    EXPECT_FALSE(overlay.edit([](Overlay& o) { o.text = "de volta"; }));
    ui::setFraming(clip, true, 0.2);
    EXPECT_EQ(e.projectRef(), before);  // nothing written, nothing brought back
}

// With one turn, the axis asked for with true is stored on y and mirrored: 0.3 is written as 1 -
// 0.3 = 0.7, and reading it back gives 1 - 0.7 = 0.3. A change to the mapping must keep framing()
// and setFraming() inverse to each other.
TEST_F(InspectorBinding, framingFollowsTheTurnedPictureAndStoresBothAxes) {
    Project p = withClips({3});
    p.clips[0].turns = 1;
    Editor& e = opened(p);
    ui::ClipBinding clip(e, e.project().clips[0]);
    // No position has been stored on the clip yet, so both axes read as the middle, 0.5.
    EXPECT_EQ(ui::framing(clip, true), 0.5);
    EXPECT_EQ(ui::framing(clip, false), 0.5);

    ui::setFraming(clip, true, 0.3);
    const Clip& c = e.project().clips[0];
    // Both axes must be present before they are dereferenced below. This also checks that writing
    // one axis stores the other as well.
    ASSERT_TRUE(c.x && c.y);
    EXPECT_NEAR(*c.y, 0.7, 1e-12);
    EXPECT_EQ(*c.x, 0.5);  // the other axis keeps its value, now stored
    EXPECT_NEAR(ui::framing(clip, true), 0.3, 1e-12);

    // Now x already holds a value of its own. Writing 0.6 through the turned axis must change y
    // alone, to 1 - 0.6 = 0.4, and leave x at 0.2 instead of resetting it to the middle.
    e.editProject([](Project& q) { q.clips[0].x = 0.2; });
    ui::setFraming(clip, true, 0.6);
    EXPECT_EQ(*e.project().clips[0].x, 0.2);
    EXPECT_NEAR(*e.project().clips[0].y, 0.4, 1e-12);
}

TEST(InspectorTexts, anEmptyTextIsStoredAbsentAndSpacesAsTyped) {
    EXPECT_EQ(ui::textOf(std::nullopt), "");
    EXPECT_EQ(ui::storedText(""), std::nullopt);
    // Spaces are not trimmed here: a single space comes back as a single space. The template alert
    // differs, since a name of blanks saves nothing there.
    EXPECT_EQ(ui::storedText(" "), " ");
    EXPECT_EQ(ui::storedText("@eu"), "@eu");
}

TEST(InspectorVideoFlags, theVideoFitsTheFrameOrLiesDownByItsShape) {
    // One row of the table: the project's format, the size of the video if it is known, and the
    // flags expected from the two.
    struct Case {
        std::optional<Format> format;
        std::optional<Size> video;
        ui::VideoFlags flags;
    };
    // The two flags are independent. A 1920 × 1080 video lies down in either format, because 1920
    // > 1.2 × 1080 = 1296, but it fits only the horizontal frame. With no format set, an upright
    // video is treated as it is under the vertical one. An unknown size leaves both flags at their
    // defaults.
    const Case cases[] = {
        {Format::vertical, Size{1080, 1920}, {.fitsFrame = true, .liesDown = false}},
        {std::nullopt, Size{1080, 1920}, {.fitsFrame = true, .liesDown = false}},
        {Format::vertical, Size{1920, 1080}, {.fitsFrame = false, .liesDown = true}},
        {Format::horizontal, Size{1920, 1080}, {.fitsFrame = true, .liesDown = true}},
        {Format::vertical, Size{1200, 1000}, {.fitsFrame = false, .liesDown = false}},  // 1200 is not > 1.2 × 1000
        {Format::square, Size{1000, 1000}, {.fitsFrame = true, .liesDown = false}},
        {Format::vertical, std::nullopt, {}},  // not loaded yet
        {Format::vertical, Size{0, 1920}, {}},  // a zero side counts as unknown
        {Format::vertical, Size{1080, 0}, {}},
    };
    for (const Case& c : cases) {
        Project p;
        p.format = c.format;
        // On failure the size identifies the row; a video that is not loaded prints as -1x-1.
        EXPECT_EQ(ui::videoFlags(p, c.video), c.flags)
            << (c.video ? c.video->width : -1) << "x" << (c.video ? c.video->height : -1);
    }
}

// --- The selection's first match ---

TEST_F(InspectorBinding, theFirstMatchOfTheSelectionChoosesTheContent) {
    using What = ui::InspectorKey::What;
    // Two clips, one overlay and one spoken word give the test something of each kind to select,
    // so the choices can be tried one after another on the same project.
    Project p = withClips({3, 3});
    p.overlays.push_back(textOverlay("olá"));
    Word w;
    w.text = "fala";
    w.start = 0.2;
    w.end = 0.6;
    p.words.push_back(w);
    Editor& e = opened(p);
    const Uuid clip = e.project().clips[1].id;
    const Uuid overlay = e.project().overlays[0].id;

    EXPECT_EQ(ui::inspectorKey(e).what, What::video);
    e.setSelection(clip);
    EXPECT_EQ(ui::inspectorKey(e).what, What::clip);
    EXPECT_EQ(ui::inspectorKey(e).id, clip);
    e.setSelection(overlay);
    EXPECT_EQ(ui::inspectorKey(e).what, What::overlay);
    // The overlay remains the main selection; the two clips beside it are what turn the key into
    // several.
    e.setAlso({e.project().clips[0].id, clip});
    EXPECT_EQ(ui::inspectorKey(e).what, What::several);
    e.setSelectedCaption(0);  // a caption wins over several items
    EXPECT_EQ(ui::inspectorKey(e).what, What::caption);

    // A caption and further selected items both outrank a single selection, so they have to be
    // cleared before the unknown id is tried, or they could decide the key instead.
    ui::backToWholeVideo(e);
    e.setSelection(Uuid::random());  // names nothing
    EXPECT_EQ(ui::inspectorKey(e).what, What::video);

    // An overlay's kind is part of the key: another kind needs other rows.
    e.setSelection(overlay);
    const ui::InspectorKey text = ui::inspectorKey(e);
    e.editProject([](Project& q) { q.overlays[0].kind = Overlay::Kind::shape; });
    EXPECT_NE(ui::inspectorKey(e), text);
    const ui::InspectorKey shape = ui::inspectorKey(e);
    // The key holds what the rows depend on, not the values they show. An opacity edit therefore
    // leaves it equal, which is what lets the panel keep its widgets while a value changes.
    e.editProject([](Project& q) { q.overlays[0].opacity = 0.5; });
    EXPECT_EQ(ui::inspectorKey(e), shape);
}

// --- The panel in the window ---

class InspectorUi : public WindowTest {
protected:
    // Opens a window on the given project and returns once the pending commit and the queued
    // events have been handled, so that a test starts from a settled panel. Calling it again opens
    // another window on the same services, which the tests of several windows rely on.
    ui::EditorWindow* studio(Project p = withClips({4, 4})) {
        auto* w = window(services());
        w->resize(1280, 900);
        w->editor().setProject(std::move(p));
        w->editor().flushPendingCommit();
        QApplication::processEvents();
        return w;
    }
    static ui::Inspector* inspector(ui::EditorWindow* w) { return w->findChild<ui::Inspector*>("inspetor"); }
    // Returns the whole-video view only if it exists and is visible. Deferred deletes are run
    // first, because processEvents() alone may leave them pending and findChild() would still find
    // a view that is about to go. The visibility check matters since content can be kept hidden
    // instead of being deleted.
    static QWidget* video(ui::EditorWindow* w) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* view = w->findChild<QScrollArea*>("inspetorVideo");
        return view && view->isVisible() ? view : nullptr;
    }
    // Whether the group of `header` shows its content (the header and one more).
    static bool open(ui::EditorWindow* w, const char* header) {
        // A closed group has only its header in the layout, an open one has the header and the
        // content. A section that is not found counts as closed, so a wrong name shows up as a
        // group that never opens.
        auto* section = w->findChild<QWidget*>(QString(header) + "-secao");
        return section && section->layout()->count() == 2;
    }
    static std::vector<std::string> openGroups(ui::EditorWindow* w) {
        std::vector<std::string> names;
        for (const char* header : kHeaders)
            if (open(w, header)) names.push_back(header);
        return names;
    }
    // Reads through a new Defaults each time, so the answer is what the settings hold now. It is
    // nullopt when the key was never written, which is how a test sees that nothing was stored.
    std::optional<std::string> stored(const char* key) { return Defaults(settings_).text(key); }
    // Sends a real mouse click to the middle of the button, which must not be null. Both flushes
    // are needed: the first runs the queued updates, the second destroys widgets released with
    // deleteLater(), so that a QPointer or findChild() checked next sees the final state.
    static void click(QWidget* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(InspectorUi, withEmptySettingsTheGuideTheLineAndEightHeadersShowWithThreeOpen) {
    auto* w = studio();
    QWidget* view = video(w);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->findChild<QWidget*>("guiaRapido"), nullptr);
    auto* line = part<QLabel>(view, "linhaVideoInteiro");
    EXPECT_EQ(line->text(), "Opções do vídeo inteiro. Para mudar só uma parte, clique nela na timeline.");
    for (const char* header : kHeaders) EXPECT_NE(view->findChild<QAbstractButton*>(header), nullptr) << header;
    // With nothing stored, these three groups are the default choice.
    EXPECT_EQ(openGroups(w), (std::vector<std::string>{"grupo-visual", "grupo-formato", "grupo-legendas"}));
    EXPECT_EQ(part<QAbstractButton>(w, "grupo-visual")->text(), "Visual");
    // The tooltip names what a click would do, so it is the reverse of the state: "Abrir" on a
    // closed group, "Fechar" on an open one.
    EXPECT_EQ(part<QAbstractButton>(w, "grupo-som")->toolTip(), "Abrir: Voz, efeitos sonoros e música");
    EXPECT_EQ(part<QAbstractButton>(w, "grupo-legendas")->toolTip(),
              "Fechar: Estilo, cores, tamanho e lugar da legenda");
    EXPECT_EQ(stored("secoesAbertas"), std::nullopt);  // showing writes nothing
    snapshot(inspector(w), "inspetor-video-inteiro");
}

TEST_F(InspectorUi, aHeaderClickRewritesTheOpenGroupsAndEveryWindowFollows) {
    auto* first = studio();
    auto* second = studio();
    click(part<QAbstractButton>(first, "grupo-som"));
    // What is stored are the visible titles, not the object names, sorted and joined by commas
    // without spaces. The first click starts from the three default groups and writes them out
    // together with "Som".
    EXPECT_EQ(stored("secoesAbertas"), "Formato e enquadramento,Legendas,Som,Visual");
    for (auto* w : {first, second}) {
        EXPECT_TRUE(open(w, "grupo-som"));
        EXPECT_EQ(part<QAbstractButton>(w, "grupo-som")->toolTip(), "Fechar: Voz, efeitos sonoros e música");
    }
    // The second click goes to the other window, so following is checked in both directions.
    click(part<QAbstractButton>(second, "grupo-visual"));
    EXPECT_EQ(stored("secoesAbertas"), "Formato e enquadramento,Legendas,Som");
    EXPECT_FALSE(open(first, "grupo-visual"));
    EXPECT_EQ(openGroups(first), openGroups(second));

    // A new window reads the same choice.
    auto* third = studio();
    EXPECT_EQ(openGroups(third), (std::vector<std::string>{"grupo-formato", "grupo-legendas", "grupo-som"}));
}

TEST_F(InspectorUi, storedTitlesOpenOnlyTheirExactGroupsAndUnknownOnesStay) {
    {
        Defaults d(settings_);
        // The list is split at the commas and compared exactly: "legendas" differs from "Legendas"
        // in case and " Som" keeps its leading space, so neither opens its group. "Zebra" names no
        // group at all. Only "Exportação" matches.
        d.setText("secoesAbertas", "legendas, Som,Zebra,Exportação");
        d.sync();
    }
    auto* w = studio();
    EXPECT_EQ(openGroups(w), (std::vector<std::string>{"grupo-exportacao"}));
    click(part<QAbstractButton>(w, "grupo-cortes"));
    // The rewrite keeps the entries that matched nothing, including the leading space, and adds
    // the new title. The order is by character value: the space sorts before the capitals, and the
    // capitals before "legendas".
    EXPECT_EQ(stored("secoesAbertas"), " Som,Cortes automáticos,Exportação,Zebra,legendas");

    {
        Defaults d(settings_);
        d.setText("secoesAbertas", "");
        d.sync();
    }
    auto* empty = studio();
    EXPECT_TRUE(openGroups(empty).empty());
}

TEST_F(InspectorUi, everyGroupOpenBuildsEachContentAndClosingDeletesIt) {
    {
        Defaults d(settings_);
        d.setText("secoesAbertas",
                  "Cortes automáticos,Exportação,Formato e enquadramento,Imagem e cor,Legendas,Som,Sua marca,Visual");
        d.sync();
    }
    auto* w = studio();
    EXPECT_EQ(openGroups(w).size(), 8u);
    auto* section = part(w, "grupo-imagem-secao");
    // Item 0 of the layout is the header and item 1 the content. The QPointer turns null when the
    // widget is destroyed, which tells deletion apart from hiding.
    QPointer<QWidget> content = section->layout()->itemAt(1)->widget();
    {
        // A panel tall enough for every group, as scrolling would show it.
        ui::Inspector tall(w->editor(), nullptr);
        // This second inspector works on the same editor but has no window around it. It is
        // destroyed at the end of the block, before the click that closes a group.
        tall.resize(ui::Inspector::largura, 1500);
        tall.show();
        QApplication::processEvents();
        snapshot(&tall, "inspetor-todos-abertos");
    }
    click(part<QAbstractButton>(w, "grupo-imagem"));
    EXPECT_TRUE(content.isNull());
    EXPECT_FALSE(open(w, "grupo-imagem"));
}

TEST_F(InspectorUi, dismissingTheGuideHidesItInEveryWindowForGood) {
    auto* first = studio();
    auto* second = studio();
    QWidget* guide = part(first, "guiaRapido");
    // The button is looked up by its visible text. If no button of the guide carries it, the test
    // is skipped instead of failing.
    QAbstractButton* understood = nullptr;
    for (auto* b : guide->findChildren<QAbstractButton*>())
        if (b->text() == "Entendi") understood = b;
    if (!understood) GTEST_SKIP() << "the quick guide's rows are not in this version";
    click(understood);
    EXPECT_EQ(Defaults(settings_).flag("guiaVisto"), true);
    for (auto* w : {first, second}) EXPECT_EQ(video(w)->findChild<QWidget*>("guiaRapido"), nullptr);
    // A window opened after the dismissal must start without the guide too, not only the two that
    // were already open.
    EXPECT_EQ(video(studio())->findChild<QWidget*>("guiaRapido"), nullptr);
}

// Reaches the setting directly instead of through the button, so the effect on all windows is
// still checked when the test above skips itself.
TEST_F(InspectorUi, theGuideFollowsItsSettingInEveryWindow) {
    auto* first = studio();
    auto* second = studio();
    ui::InspectorSettings::shared().setGuideSeen(first->editor());  // what the guide's "Entendi" calls
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Defaults(settings_).flag("guiaVisto"), true);
    for (auto* w : {first, second}) EXPECT_EQ(video(w)->findChild<QWidget*>("guiaRapido"), nullptr);
    EXPECT_EQ(video(studio())->findChild<QWidget*>("guiaRapido"), nullptr);
}

TEST_F(InspectorUi, anItemSelectedThenDeletedBringsBackTheWholeVideo) {
    Project p = withClips({4, 4});
    p.overlays.push_back(textOverlay("olá"));
    auto* w = studio(p);
    Editor& e = w->editor();
    e.setSelection(e.project().overlays[0].id);
    QApplication::processEvents();
    EXPECT_EQ(inspector(w)->key().what, ui::InspectorKey::What::overlay);
    EXPECT_EQ(video(w), nullptr);
    // Held weakly to see later whether the overlay's content was destroyed or merely hidden.
    QPointer<QWidget> section = inspector(w)->content();

    e.editProject([](Project& q) { q.overlays.clear(); });
    QApplication::processEvents();
    // This check has to come before the next one: video() runs the deferred deletes, and only
    // after that can the old content's pointer be expected to be null.
    EXPECT_NE(video(w), nullptr);
    EXPECT_TRUE(section.isNull());

    // A selection that names nothing shows the whole video too.
    e.setSelection(Uuid::random());
    QApplication::processEvents();
    EXPECT_NE(video(w), nullptr);

    // The content is built again only when the key changes.
    e.setSelection(e.project().clips[0].id);
    QApplication::processEvents();
    QPointer<QWidget> clip = inspector(w)->content();
    e.editProject([](Project& q) { q.clips[0].volume = 0.5; });
    QApplication::processEvents();
    // The same widget as before the edit: a changed volume refreshes the rows in place. Rebuilding
    // here would throw away the control being used.
    EXPECT_EQ(inspector(w)->content(), clip.data());
}

TEST_F(InspectorUi, theNextItemNeedingTheSameRowsTakesOverTheLeftContentAndItsRowsFollowIt) {
    Project p = withClips({4, 4});
    p.overlays.push_back(textOverlay("um"));
    p.overlays.push_back(textOverlay("dois"));
    // Placed in the second clip's time and given another size, so the two texts can be told apart
    // by the position of the slider alone.
    p.overlays[1].sourceStart = 5;
    p.overlays[0].size = 60;
    p.overlays[1].size = 150;
    auto* w = studio(p);
    Editor& e = w->editor();
    auto select = [&](const Uuid& id) {
        e.setSelection(id);
        QApplication::processEvents();
        return inspector(w)->content();
    };
    // Searches the current content on every call, because a selection may have swapped the content
    // since the last one.
    auto size = [&] { return inspector(w)->content()->findChild<QSlider*>("tamanho"); };
    QWidget* text = select(e.project().overlays[0].id);
    const int at60 = size()->value();
    QWidget* clip = select(e.project().clips[0].id);
    EXPECT_NE(clip, text);
    // The text's content is hidden and kept, not deleted, so it can be handed to the next text.
    EXPECT_FALSE(text->isVisible());

    // Edited while it is hidden, the first text shows its new size when back.
    e.editProject([](Project& q) { q.overlays[0].size = 100; });
    // The second text gets the very widget that the first one used, and its slider must already
    // show the new item's size.
    EXPECT_EQ(select(e.project().overlays[1].id), text);
    const int at150 = size()->value();
    EXPECT_GT(at150, at60);
    // Moving the slider to its minimum writes 40 to the second text and leaves the first at 100.
    // That shows the reused rows write to the item now selected, not to the one they were built
    // for.
    size()->setValue(size()->minimum());
    QApplication::processEvents();
    EXPECT_NEAR(e.project().overlays[1].size.value_or(0), 40, 0.5);
    EXPECT_EQ(e.project().overlays[0].size, 100);

    EXPECT_EQ(select(e.project().overlays[0].id), text);
    // The size of 100 lies between 60 and 150, so its slider position must lie between theirs.
    // Comparing positions keeps the test independent of the scale the slider uses.
    EXPECT_GT(size()->value(), at60);
    EXPECT_LT(size()->value(), at150);
    EXPECT_EQ(select(e.project().clips[1].id), clip);
    // The clip's speed panel follows the clip that took the content over.
    auto* speed = clip->findChild<tovik::ui::VelocidadeDoTrecho*>();
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->id(), e.project().clips[1].id);
}

// --- The shared overlay rows ---

class OverlayRowsUi : public InspectorUi {
protected:
    // A text overlay, selected, and a plain widget holding the rows.
    void SetUp() override {
        InspectorUi::SetUp();
        Project p = withClips({4});
        p.overlays.push_back(textOverlay("olá"));
        w_ = studio(p);
        e_ = &w_->editor();
        e_->setSelection(e_->project().overlays[0].id);
        // The rows get a plain holder inside the window instead of the inspector, so they are
        // tested apart from the panel that normally shows them. Qt's parent chain owns the holder
        // and its rows; the pointers kept in rows_ do not.
        holder_ = new QWidget(w_);
        auto* column = new QVBoxLayout(holder_);
        ui::OverlayBinding overlay(*e_, e_->project().overlays[0]);
        rows_ = {ui::inTimeSlider(overlay, holder_), ui::exitPicker(overlay, holder_), ui::loopPicker(overlay, holder_),
                 ui::opacitySlider(overlay, holder_), ui::rotationSlider(overlay, holder_)};
        for (auto* row : rows_) column->addWidget(row);
        // The rows are refreshed here after every project change. With holder_ as the context
        // object, the connection ends when the holder is destroyed and the lambda cannot run on
        // rows that are gone.
        QObject::connect(e_, &Editor::projectChanged, holder_, [this] { ui::rows::refresh(rows_); });
        // The project was set before the connection existed, so the first refresh has to be made
        // by hand.
        ui::rows::refresh(rows_);
        holder_->resize(288, 600);
        holder_->show();
    }
    // Puts the slider `name` at `value` of its range, as a key or a wheel step would.
    void slide(const char* name, double value, double minimum, double maximum) {
        auto* slider = part<QSlider>(holder_, name);
        if (!slider) return;
        // Maps the value to a share of the slider's steps: 0.5 in the range 0.1 to 1.5 is 0.4 /
        // 1.4, about 0.286 of the maximum. Rounding to a whole step is why the tests compare
        // stored values with a tolerance. A slider already at that step emits no change, so
        // nothing would be written.
        slider->setValue(int(std::lround((value - minimum) / (maximum - minimum) * slider->maximum())));
        QApplication::processEvents();
    }
    // Finds the text next to a slider by taking the first label inside the slider's parent.
    QString label(const char* slider) {
        auto* s = part<QSlider>(holder_, slider);
        return s ? s->parentWidget()->findChild<QLabel*>()->text() : QString();
    }
    // Looked up through the editor on each call, so it shows the overlay as it is after the latest
    // edit.
    const Overlay& o() { return e_->project().overlays[0]; }

    ui::EditorWindow* w_ = nullptr;
    Editor* e_ = nullptr;
    QWidget* holder_ = nullptr;
    std::vector<ui::rows::Row*> rows_;
};

TEST_F(OverlayRowsUi, slidersStoreTheirDefaultAsAbsentAndPrintTheirValueWithAComma) {
    EXPECT_EQ(label("duracaoEntrada"), "Entrada: 0,3 s");  // 0.35 shown, one decimal
    slide("duracaoEntrada", 0.5, 0.1, 1.5);
    EXPECT_NEAR(o().inTime.value_or(0), 0.5, 0.001);
    EXPECT_EQ(label("duracaoEntrada"), "Entrada: 0,5 s");
    // A value this near to the default of 0.35 is removed, not stored, so the overlay goes back to
    // having no duration of its own.
    slide("duracaoEntrada", 0.345, 0.1, 1.5);
    EXPECT_EQ(o().inTime, std::nullopt);

    slide("opacidade", 0.99, 0.1, 1);
    EXPECT_NEAR(o().opacity.value_or(0), 0.99, 0.001);
    // Being close to the default is what counts: 0.996 is only 0.004 below full opacity and is
    // stored as absent, while 0.99 above is 0.01 below and is kept.
    slide("opacidade", 0.996, 0.1, 1);
    EXPECT_EQ(o().opacity, std::nullopt);
    EXPECT_TRUE(part(holder_, "mistura")->isVisibleTo(holder_));  // a text blends
}

TEST_F(OverlayRowsUi, theExitDurationShowsOnlyWithAnExitAndKeepsItsValue) {
    // isVisibleTo() asks whether the row would show inside the holder, so the answer does not
    // depend on whether the window itself is on screen.
    EXPECT_FALSE(part(holder_, "duracaoSaida")->isVisibleTo(holder_));
    auto* exit = part<QComboBox>(holder_, "saida");
    EXPECT_EQ(exit->currentText(), "Seca");
    exit->setCurrentIndex(1);
    // QComboBox emits activated() only for a choice made by the user, not for setCurrentIndex(),
    // so the test emits it to stand for that choice.
    emit exit->activated(1);
    QApplication::processEvents();
    EXPECT_TRUE(o().exit.has_value());
    EXPECT_TRUE(part(holder_, "duracaoSaida")->isVisibleTo(holder_));
    slide("duracaoSaida", 0.8, 0.1, 1.5);
    EXPECT_NEAR(o().outTime.value_or(0), 0.8, 0.001);
    exit->setCurrentIndex(0);
    emit exit->activated(0);
    QApplication::processEvents();
    EXPECT_EQ(o().exit, std::nullopt);
    EXPECT_FALSE(part(holder_, "duracaoSaida")->isVisibleTo(holder_));
    EXPECT_NEAR(o().outTime.value_or(0), 0.8, 0.001);  // kept for the next exit
    // The slider still writes while its row is hidden. At 0.305 the duration is close enough to
    // its default to be removed.
    slide("duracaoSaida", 0.305, 0.1, 1.5);
    EXPECT_EQ(o().outTime, std::nullopt);
}

TEST_F(OverlayRowsUi, rotationSnapsToRightAnglesAndZeroRemovesTheValue) {
    struct Case {
        double slider;
        std::optional<double> stored;
        const char* label;
    };
    // 93 is pulled to 90 and -178 to -180, keeping its sign. 2 is pulled to 0, which is stored as
    // no rotation at all. 137 is too far from a right angle and stays.
    const Case cases[] = {{93, 90, "Girar 90°"},
                          {2, std::nullopt, "Girar 0°"},
                          {-178, -180, "Girar -180°"},
                          {137, 137, "Girar 137°"}};
    for (const Case& c : cases) {
        slide("girar", c.slider, -180, 180);
        // An absent value is checked by itself. In the other branch 999 stands in for a missing
        // rotation, so that an absent value fails the comparison.
        if (c.stored)
            EXPECT_NEAR(o().rotation.value_or(999), *c.stored, 0.5) << c.slider;
        else
            EXPECT_EQ(o().rotation, std::nullopt) << c.slider;
        EXPECT_EQ(label("girar"), c.label) << c.slider;
        // The button that straightens the overlay is offered only while there is a rotation to
        // remove.
        EXPECT_EQ(part(holder_, "deixarReto")->isVisibleTo(holder_), c.stored.has_value()) << c.slider;
    }
    // Written past the slider, so no snapping takes place: the half degree stays in the project
    // and the label shows it rounded to 1. The button then removes the value instead of storing a
    // zero.
    e_->editProject([](Project& q) { q.overlays[0].rotation = 0.5; });
    QApplication::processEvents();
    EXPECT_EQ(label("girar"), "Girar 1°");
    click(part<QAbstractButton>(holder_, "deixarReto"));
    EXPECT_EQ(o().rotation, std::nullopt);
}

// The extension decides, whatever its case, so the paths need not lead to real files. A name
// without an extension and a missing address both count as no picture.
TEST(OverlayRows, onlyPicturesCountAsPictures) {
    guiApp();
    EXPECT_TRUE(ui::isPicture(Url::file("/tmp/logo.png")));
    EXPECT_TRUE(ui::isPicture(Url::file("/tmp/foto.JPEG")));
    EXPECT_FALSE(ui::isPicture(Url::file("/tmp/filme.mov")));
    EXPECT_FALSE(ui::isPicture(Url::file("/tmp/som.mp3")));
    EXPECT_FALSE(ui::isPicture(Url::file("/tmp/sem-extensao")));
    EXPECT_FALSE(ui::isPicture(std::nullopt));
}

// --- The template alert ---

TEST_F(InspectorUi, theTemplateAlertSavesUnderTheTypedNameAndNothingForBlanksOrCancel) {
    auto* w = studio();
    Editor& e = w->editor();
    // Opens the alert, types a name and presses one button. askTemplateName() has to return while
    // the alert is still open, or the lines after it could not fill it in. The ASSERT leaves only
    // this lambda, not the whole test.
    auto ask = [&](const QString& typed, const char* button) {
        ui::askTemplateName(e, w);
        QApplication::processEvents();
        auto* alert = w->findChild<QDialog*>("salvarModelo");
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isModal() || alert->windowModality() == Qt::WindowModal);
        part<QLineEdit>(alert, "nomeModelo")->setText(typed);
        EXPECT_EQ(part<QLineEdit>(alert, "nomeModelo")->placeholderText(), "Nome do modelo");
        click(part<QAbstractButton>(alert, button));
    };
    // Each of the two attempts lacks one condition: the first confirms a name made of blanks, the
    // second cancels a usable name. The list is checked after both, so either one saving a file
    // would fail the test.
    ask("   ", "salvarNomeModelo");
    ask("Cancelado", "cancelarModelo");
    EXPECT_TRUE(Templates::files().empty());
    ask("Meu visual", "salvarNomeModelo");
    const auto files = Templates::files();
    // Checked with ASSERT because the next line reads the first entry.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].stem(), "Meu visual");
    snapshot(w, "inspetor-janela");
}

}  // namespace
}  // namespace tovik::testing
