// The library's effects, filters, transitions and elements sections on the
// offscreen platform: the real tiles are clicked and the Editor's project,
// notice, playhead and undo history checked; snapshots of the four tabs over
// a real frame are written for people to look at.
#include "editor/answering_shell.h"
#include "editor/motion_engines.h"
#include "editor/motions.h"
#include "editor/overlays.h"
#include "editor/previews.h"
#include "editor/timeline.h"
#include "platform/media/media_fixture.h"
#include "ui/kit/controls.h"
#include "ui/kit/row_kit.h"
#include "ui/library/library.h"
#include "ui/library/library_effects_pieces.h"
#include "ui/library/motion_thumb.h"
#include "ui_fixture.h"

#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <memory>

namespace tovik::testing {
namespace {

// Clicks real gallery tiles in an offscreen panel and reads the results back from the Editor. The
// helpers share one panel, `library_`, so a test first gets its Editor from `opened()`, then calls
// `library()`, and only then `tile()`, `part()`, `text()` or `shown()`. Project edits show up as
// soon as the click returns, while thumbnails and motion renders arrive later, so tests wait for
// those with `spinUntil`. A fixture derived from this one swaps in a motion renderer that makes no
// file, and another generates a real video for the snapshots.
class LibraryLooks : public EditorTest {
protected:
    // The application object comes first, since Qt cannot create a widget without one.
    void SetUp() override {
        guiApp();
        EditorTest::SetUp();
        // Keyed by the bare file name, although the clips carry a full path. Ten minutes is far
        // more than the cut lists here use, the longest being 10 s.
        media->durations["fala.mov"] = 600;
    }
    void TearDown() override {
        // The panel was built over the Editor, so it goes while the base fixture still stands.
        // With it gone first, the wait below also covers work that its galleries had begun.
        library_.reset();
        // Renders still running end here, and their answers find no gallery.
        EXPECT_TRUE(spinUntil(workersIdle));
        // Delivers what the workers queued for this thread before the base fixture is taken down.
        QApplication::processEvents();
        EditorTest::TearDown();
    }

    // The library panel over `e`, showing `aba`.
    ui::Biblioteca& library(Editor& e, Aba aba) {
        library_ = std::make_unique<ui::Biblioteca>(e);
        library_->resize(ui::Biblioteca::largura, 1500);
        // The tab is set before the panel is shown, and the events are run afterwards, so the
        // caller finds the section of `aba` already built and visible.
        e.setAba(aba);
        library_->show();
        QApplication::processEvents();
        return *library_;
    }
    // The tile named `name` (its accessible name) in the panel.
    ui::CartaoDeGaleria* tile(const QString& name) {
        // Returns the first visible match. On the elements tab "Título", "Lista" and "Número" each
        // name both a card and a motion, so tests that need one of those look it up by object name
        // instead.
        for (auto* t : library_->findChildren<ui::CartaoDeGaleria*>())
            if (t->accessibleName() == name && t->isVisible()) return t;
        // This records a failure without ending the test. The null then stops `click()` at its own
        // assertion.
        ADD_FAILURE() << "no tile " << name.toStdString();
        return nullptr;
    }
    void click(QWidget* w) {
        // A fatal assertion in a helper returns from the helper only; the calling test goes on
        // with its next line.
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QApplication::processEvents();
    }
    // The default type lets a plain button be fetched without naming its class, as in
    // `part("efeitoEmTodos")`.
    template <class T = QWidget>
    T* part(const char* name) {
        // The call is qualified because the member hides the free function of the same name;
        // unqualified, it would look up this template again.
        return tovik::testing::part<T>(library_.get(), name);
    }
    QString text(const char* name) {
        auto* label = library_->findChild<QLabel*>(name);
        return label ? label->text() : QString("<none>");
    }
    // False means either hidden or not there at all. Qt also counts a widget as invisible when one
    // of its parents is hidden.
    bool shown(const char* name) {
        auto* w = library_->findChild<QWidget*>(name);
        return w && w->isVisible();
    }
    // Counts hidden tiles too, across all the galleries the panel holds at the moment.
    int chosenTiles() {
        int n = 0;
        for (auto* t : library_->findChildren<ui::CartaoDeGaleria*>()) n += t->escolhido();
        return n;
    }

    // Null until `library()` runs, and replaced by each further call, which also ends the pointers
    // to widgets of the former panel.
    std::unique_ptr<ui::Biblioteca> library_;
};

// --- Effects ---

TEST_F(LibraryLooks, TheEffectsTargetIsTheSelectedClipElseTheOneUnderThePlayhead) {
    // Five clips of 2 s cover 0 to 10 s. The playhead starts at 0, hence clip 1 of 5.
    Editor& e = opened(withClips({2, 2, 2, 2, 2}, "/tmp/mervex-nao-existe/fala.mov"));
    library(e, Aba::efeitos);
    auto* gallery = part<ui::GaleriaQuadro>("galeriaDeEfeitos");
    EXPECT_EQ(text("trechoDoEfeito"), "Trecho 1 de 5");
    EXPECT_FALSE(shown("efeitoEmTodos"));
    EXPECT_EQ(gallery->escolhido(), "");  // "Nenhum"

    // 5 s falls in the third clip, which runs from 4 to 6 s.
    e.setTime(5);
    EXPECT_EQ(text("trechoDoEfeito"), "Trecho 3 de 5");
    // Index 1 is shown as clip 2, because the texts count from one. The playhead is still at 5 s,
    // in clip 3.
    e.select(e.project().clips[1].id, std::nullopt);
    EXPECT_EQ(text("trechoDoEfeito"), "Trecho 2 de 5");  // the selection wins wherever the playhead is

    // On the very end the last frame shows: the last clip. Past the end with
    // nothing selected there is no clip: only the hint.
    e.select(std::nullopt, std::nullopt);
    e.setTime(10);
    EXPECT_EQ(text("trechoDoEfeito"), "Trecho 5 de 5");
    // Half a second past the end is enough to lose the target, whereas exactly 10 s still counted
    // as the last clip.
    e.setTime(10.5);
    EXPECT_TRUE(shown("dicaEfeitos"));
    EXPECT_FALSE(gallery->isVisible());
    EXPECT_EQ(text("dicaEfeitos"), "Abra um vídeo para ver os efeitos nele.");
    e.setTime(3);
    EXPECT_FALSE(shown("dicaEfeitos"));
    // An empty timeline is the other way to reach the hint: the playhead is at 3 s, but no clip
    // lies there.
    e.change([](Project& p) { p.clips.clear(); });
    EXPECT_TRUE(shown("dicaEfeitos"));
    EXPECT_FALSE(shown("trechoDoEfeito"));
}

TEST_F(LibraryLooks, ThePlayheadWithinOneClipNeverRendersTheThumbnailsAgain) {
    Editor& e = opened(withClips({2, 2, 2}, "/tmp/mervex-nao-existe/fala.mov"));
    library(e, Aba::efeitos);
    auto* gallery = part<ui::GaleriaQuadro>("galeriaDeEfeitos");
    // 41 is the "Nenhum" tile plus 40 effects. The count of runs is taken only after the first run
    // has filled them all, so later changes are measured from a settled state.
    ASSERT_TRUE(spinUntil([&] { return gallery->thumbnails() == 41; }, 30000));
    const int runs = gallery->runs();
    // The last step is 59/30, about 1.97 s, just short of the boundary at 2 s where the second
    // clip would take over.
    for (int i = 1; i < 60; ++i) e.setTime(i / 30.0);  // two seconds of the clock, all in clip 1
    EXPECT_EQ(gallery->runs(), runs);
    EXPECT_EQ(gallery->thumbnails(), 41);
    // The effect changing does not either: the tiles show each effect on the plain still.
    click(tile("VHS"));
    EXPECT_EQ(gallery->runs(), runs);
    // 2.5 s lies in the second clip. The run is counted when it starts, so the check needs no wait
    // for the new thumbnails.
    e.setTime(2.5);  // another clip: another still
    EXPECT_EQ(gallery->runs(), runs + 1);
}

TEST_F(LibraryLooks, NoneTakesTheEffectOffWithANoticeAndOneUndoBringsItBack) {
    Project p = withClips({2, 2, 2, 2, 2}, "/tmp/mervex-nao-existe/fala.mov");
    // Set before the project is opened, so it is part of the starting state and adds no undo step;
    // the single step counted below is the click's.
    p.clips[1].effect = VideoEffect::vhs;
    Editor& e = opened(p);
    // Without this selection the target would be clip 1, under the playhead at 0.
    e.select(e.project().clips[1].id, std::nullopt);
    library(e, Aba::efeitos);
    EXPECT_EQ(part<ui::GaleriaQuadro>("galeriaDeEfeitos")->escolhido(), "vhs");
    EXPECT_TRUE(shown("efeitoEmTodos"));

    click(tile("Nenhum"));
    EXPECT_FALSE(e.project().clips[1].effect);
    EXPECT_EQ(e.notice(), "Efeito tirado do trecho 2");
    EXPECT_EQ(steps(e), 1);
    // The button that copies the effect to the other clips is offered only while the target clip
    // has one to copy.
    EXPECT_FALSE(shown("efeitoEmTodos"));
    e.undo();
    EXPECT_EQ(e.project().clips[1].effect, VideoEffect::vhs);

    // The undo left the selection in place, so this click still lands on clip 2, as the notice
    // confirms.
    click(tile("Sépia"));
    EXPECT_EQ(e.project().clips[1].effect, VideoEffect::sepia);
    EXPECT_EQ(e.notice(), "Efeito no trecho 2");
    EXPECT_EQ(part<ui::GaleriaQuadro>("galeriaDeEfeitos")->escolhido(), "sepia");
}

TEST_F(LibraryLooks, EffectOnEveryClipLeavesTheEndCardAsItWas) {
    Project p = withClips({2, 2, 2, 2}, "/tmp/mervex-nao-existe/fala.mov");
    p.clips[0].effect = VideoEffect::glow;
    // A clip marked as a card is skipped when an effect is copied to the rest. Clip 1, under the
    // playhead, is the source.
    p.clips[3].card = true;
    Editor& e = opened(p);
    library(e, Aba::efeitos);
    click(part("efeitoEmTodos"));
    EXPECT_EQ(steps(e), 1);
    for (int i : {1, 2}) EXPECT_EQ(e.project().clips[size_t(i)].effect, VideoEffect::glow) << i;
    EXPECT_FALSE(e.project().clips[3].effect);
}

TEST_F(LibraryLooks, TheEffectGalleryListsEveryEffectOnceInItsGroups) {
    Editor& e = opened(withClips({2}, "/tmp/mervex-nao-existe/fala.mov"));
    library(e, Aba::efeitos);
    const auto tiles = part("galeriaDeEfeitos")->findChildren<ui::CartaoDeGaleria*>();
    ASSERT_EQ(tiles.size(), 41);
    EXPECT_EQ(tiles[0]->accessibleName(), "Nenhum");
    EXPECT_EQ(tiles[1]->accessibleName(), "Preto e branco");
    EXPECT_EQ(tiles[40]->accessibleName(), "Faixas de cinema");
    std::set<QString> names;
    for (auto* t : tiles) names.insert(t->accessibleName());
    // With 41 tiles in all, 41 different names mean that none is repeated.
    EXPECT_EQ(names.size(), 41u);
    // The clip has no effect, so the one marked tile is "Nenhum".
    EXPECT_EQ(chosenTiles(), 1);
}

// --- Filters ---

TEST_F(LibraryLooks, WarmThenNormalStoresNoColour) {
    Editor& e = opened(withClips({2, 2}, "/tmp/mervex-nao-existe/fala.mov"));
    library(e, Aba::filtros);
    auto* gallery = part<ui::GaleriaQuadro>("galeriaDeFiltros");
    // The gallery's ids are positions in `ColorAdjust::presets()`, held as text: "0" is "Normal"
    // and "1" is "Quente".
    EXPECT_EQ(gallery->escolhido(), "0");  // no colour marks "Normal"
    click(tile("Quente"));
    ASSERT_TRUE(e.project().color);
    EXPECT_EQ(*e.project().color, ColorAdjust::presets()[1].adjust);
    EXPECT_EQ(gallery->escolhido(), "1");
    click(tile("Normal"));
    EXPECT_FALSE(e.project().color);  // absent again, not a neutral value
    EXPECT_EQ(steps(e), 2);
    // Unlike an effect or a transition, a filter is applied without a notice.
    EXPECT_FALSE(e.notice());

    // Finer adjustments made elsewhere (an automatic colour) mark nothing.
    ColorAdjust measured;
    measured.brightness = 0.04;
    measured.warmth = -0.1;
    e.change([&](Project& p) { p.color = measured; });
    // Here an empty id marks no tile. In the effects gallery the same empty id belongs to
    // "Nenhum".
    EXPECT_EQ(gallery->escolhido(), "");
}

TEST_F(LibraryLooks, ThumbnailsLiveOnlyWhileTheGalleryIsOnScreen) {
    Editor& e = opened(withClips({2, 2}, "/tmp/mervex-nao-existe/fala.mov"));
    library(e, Aba::filtros);
    auto* gallery = part<ui::GaleriaQuadro>("galeriaDeFiltros");
    ASSERT_TRUE(spinUntil([&] { return gallery->thumbnails() == 15; }));
    const int runs = gallery->runs();
    // 3 s is in the second clip. The effects gallery starts a new run on such a move; this one
    // must not.
    e.setTime(3);  // another clip: the filters keep their thumbnails
    settle(50);    // a negative check: no new run starts
    EXPECT_EQ(gallery->runs(), runs);
    EXPECT_EQ(gallery->thumbnails(), 15);

    // Hiding the panel drops the thumbnails at once, with no event loop turn in between, and
    // showing it again has to make them anew.
    library_->hide();
    EXPECT_EQ(gallery->thumbnails(), 0);
    library_->show();
    library_->hide();  // gone again before the still came back: nothing is made
    ASSERT_TRUE(spinUntil(workersIdle));  // the still is read
    settle(50);                           // a negative check: its answer makes no thumbnail
    EXPECT_EQ(gallery->thumbnails(), 0);
    library_->show();
    ASSERT_TRUE(spinUntil([&] { return gallery->thumbnails() == 15; }));

    // A tab change mid-run deletes the gallery; its late renders go nowhere.
    e.setAba(Aba::efeitos);
    // Lets the effects gallery be built before the next change removes it.
    QApplication::processEvents();
    e.setAba(Aba::transicoes);
    ASSERT_TRUE(spinUntil(workersIdle));  // the deleted gallery's renders end
    settle(50);                           // a negative check: their answers go nowhere
    // The panel still works after the late answers have come in.
    EXPECT_TRUE(shown("corteDaTransicao"));
}

TEST_F(LibraryLooks, StrengthShowsForTheCubeLooksAndLutsOnly) {
    Editor& e = opened(withClips({2}, "/tmp/mervex-nao-existe/fala.mov"));
    library(e, Aba::filtros);
    const std::pair<const char*, bool> table[] = {
        {"Cinema", true},    {"Dourado", true}, {"Vintage", true}, {"Noir", false},     {"Desbotado", false},
        {"Instantânea", false}, {"Cromo", false}, {"Azulado", false}, {"Retrô", false}, {"Tonal", false},
        {"Quente", false},   {"P&B", false},    {"Normal", false},
    };
    // All the clicks go to one project, so "Noir" straight after "Vintage" also proves that the
    // row goes away again when the next look has no strength.
    for (const auto& [name, strength] : table) {
        click(tile(name));
        EXPECT_EQ(shown("linhaForca"), strength) << name;
    }

    click(tile("Cinema"));
    EXPECT_EQ(part<ui::rows::Row>("linhaForca")->label()->text(), "Força 100%");
    auto* slider = part<QSlider>("forca");
    // A quarter of the slider's range stores 0.25 and reads 25%. In the check, `value_or(-1)`
    // turns a missing strength into a plain mismatch.
    slider->setValue(slider->maximum() / 4);
    EXPECT_NEAR(e.project().color->amount.value_or(-1), 0.25, 1e-9);
    EXPECT_EQ(part<ui::rows::Row>("linhaForca")->label()->text(), "Força 25%");
    EXPECT_EQ(part<ui::GaleriaQuadro>("galeriaDeFiltros")->escolhido(), "");  // a changed strength is no preset
    slider->setValue(slider->maximum());
    EXPECT_FALSE(e.project().color->amount);  // the right end removes the strength
}

TEST_F(LibraryLooks, AnImportedLutShowsTheStrengthAndAPresetRemovesIt) {
    auto shell = std::make_shared<AnsweringShell>();
    Editor& e = opened(withClips({2}, "/tmp/mervex-nao-existe/fala.mov"), servicesWith(shell));
    library(e, Aba::filtros);

    // A file that is no 3D cube changes nothing and says so.
    shell->file = folder_ / "nada.cube";
    // The path put in `shell->file` is what the import button receives, so it has to be set before
    // the click.
    writeText(*shell->file, "isto não é uma LUT\n");
    click(part("importarLUT"));
    EXPECT_EQ(e.error(), "Esse arquivo não é uma LUT .cube 3D que o app entenda");
    EXPECT_FALSE(e.project().color);
    // A refused file leaves no undo step behind.
    EXPECT_EQ(steps(e), 0);

    shell->file = folder_ / "quente.cube";
    std::string cube = "LUT_3D_SIZE 2\n";
    // Writes the eight points of a 2×2×2 cube that maps each colour to itself. Red is the
    // innermost loop because the .cube format lists red as the fastest changing channel.
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) cube += std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + "\n";
    writeText(*shell->file, cube);
    click(part("importarLUT"));
    ASSERT_TRUE(e.project().color && e.project().color->lut);
    EXPECT_TRUE(shown("linhaForca"));
    EXPECT_EQ(part<ui::GaleriaQuadro>("galeriaDeFiltros")->escolhido(), "");

    // A preset replaces the whole colour adjustment, so the imported table goes with it, and
    // "Frio" itself has no strength to show.
    click(tile("Frio"));
    EXPECT_FALSE(e.project().color->lut);
    EXPECT_FALSE(shown("linhaForca"));
}

// --- Transitions ---

TEST_F(LibraryLooks, TheCutComesFromTheSelectionThenThePlayheadThenTheLastCut) {
    // `selected` and `underPlayhead` are clip indexes from zero. `cut` is the index of the clip
    // after the cut, so it runs from 1 to clips - 1, and under two clips there is none.
    struct Case {
        std::optional<int> selected, underPlayhead;
        int clips;
        std::optional<int> cut;
    };
    // A selected clip above 0 gives the cut before it: selected 2 gives 2. Otherwise a playhead on
    // clip p gives the cut after it, held to the last one: p = 2 of 4 gives 3, and p = 3 of 4 also
    // gives 3. With neither, the last cut is taken.
    const Case table[] = {
        {std::nullopt, std::nullopt, 0, std::nullopt}, {std::nullopt, 0, 1, std::nullopt},
        {2, 0, 4, 2},                                  {0, 0, 4, 1},  // the first clip has no cut before it
        {0, 2, 4, 3},                                  {std::nullopt, 3, 4, 3},  // the last clip: the cut before it
        {std::nullopt, std::nullopt, 4, 3},            {std::nullopt, 1, 2, 1},
    };
    for (const Case& c : table)
        EXPECT_EQ(ui::galerias::corte(c.selected, c.underPlayhead, c.clips), c.cut)
            << c.selected.value_or(-1) << " " << c.underPlayhead.value_or(-1) << " " << c.clips;
}

TEST_F(LibraryLooks, TheTransitionsSectionFollowsTheCutAndShowsTheHintUnderTwoClips) {
    Editor& e = opened(withClips({2, 2, 2}, "/tmp/mervex-nao-existe/fala.mov"));
    library(e, Aba::transicoes);
    EXPECT_EQ(text("corteDaTransicao"), "Corte entre os trechos 1 e 2");
    e.select(e.project().clips[0].id, std::nullopt);  // falls back to the playhead
    EXPECT_EQ(text("corteDaTransicao"), "Corte entre os trechos 1 e 2");
    e.select(std::nullopt, std::nullopt);
    // 5 s is in the third clip, which runs from 4 to 6 s. No cut follows it, so the choice falls
    // back to cut 2.
    e.setTime(5);  // on the last clip: the cut before it
    EXPECT_EQ(text("corteDaTransicao"), "Corte entre os trechos 2 e 3");
    EXPECT_TRUE(tile("Nenhuma")->escolhido());
    EXPECT_EQ(chosenTiles(), 1);

    // A single clip has no cut, so the hint takes the place of the section.
    e.change([](Project& p) { p.clips.resize(1); });
    EXPECT_TRUE(shown("dicaTransicoes"));
    EXPECT_FALSE(shown("corteDaTransicao"));
    EXPECT_EQ(text("dicaTransicoes"),
              "A transição fica entre dois trechos. Divida o vídeo (Ctrl+B) ou use o Automático para ter cortes.");
}

TEST_F(LibraryLooks, ATransitionAtTheFirstCutAfterAShortClipSeeksToTheStart) {
    // The first cut is at 0.5 s. A lead of 0.6 s would start at -0.1 s, so the seek is held at 0.
    Editor& e = opened(withClips({0.5, 2, 2}, "/tmp/mervex-nao-existe/fala.mov"));
    e.setTime(0.2);
    library(e, Aba::transicoes);
    click(tile("Dissolver"));
    // A transition is stored on the clip that follows the cut, so cut 1 belongs to index 1.
    EXPECT_EQ(e.project().clips[1].transition, Transition::dissolve);
    EXPECT_EQ(e.notice(), "Transição Dissolver no corte 1");
    ASSERT_FALSE(seeks(e).empty());
    EXPECT_DOUBLE_EQ(seeks(e).back(), 0);
    EXPECT_EQ(steps(e), 1);

    // Further in, 0.6 s before the cut.
    e.setTime(3);
    click(tile("Flash"));
    EXPECT_EQ(e.project().clips[2].transition, Transition::flash);
    EXPECT_DOUBLE_EQ(seeks(e).back(), 2.5 - 0.6);

    // "Nenhuma": no notice, no playhead move, the length kept.
    e.setNotice(std::nullopt);
    const size_t before = seeks(e).size();
    // The playhead now stands at 1.9 s in the second clip, whose following cut is again cut 2, so
    // this click removes the flash just added.
    click(tile("Nenhuma"));
    EXPECT_FALSE(e.project().clips[2].transition);
    EXPECT_FALSE(e.notice());
    // (a preview refresh may seek again to where the playhead already is)
    for (size_t i = before; i < seeks(e).size(); ++i) EXPECT_DOUBLE_EQ(seeks(e)[i], e.time());
    // Three clicks, three steps: taking a transition off can be undone as well.
    EXPECT_EQ(steps(e), 3);
}

TEST_F(LibraryLooks, TheLengthShowsForBlendsAndStoresNearTheDefaultAsAbsent) {
    Editor& e = opened(withClips({2, 2}, "/tmp/mervex-nao-existe/fala.mov"));
    library(e, Aba::transicoes);
    click(tile("Flash"));
    EXPECT_FALSE(shown("linhaDuracao"));
    click(tile("Dissolver"));
    ASSERT_TRUE(shown("linhaDuracao"));
    EXPECT_EQ(part<ui::rows::Row>("linhaDuracao")->label()->text(), "Duração 0,4 s");
    auto* slider = part<QSlider>("duracaoDaTransicao");
    EXPECT_EQ(slider->value(), 200);  // 0.4 on 0.2 to 1.2 in thousandths

    // A tick t means 0.2 + t/1000 seconds. 220 gives 0.42 and is stored; 205 gives 0.405, close
    // enough to the default of 0.4 to be stored as absent. Both absent rows follow a stored one,
    // so they also show the old length being removed. Neighbouring ticks differ because a slider
    // signals only when its value changes.
    const std::pair<int, std::optional<double>> table[] = {{220, 0.42}, {205, std::nullopt}, {1000, 1.2}, {200, std::nullopt}};
    for (const auto& [tick, stored] : table) {
        slider->setValue(tick);
        if (stored)
            EXPECT_NEAR(e.project().clips[1].transitionTime.value_or(-1), *stored, 1e-9) << tick;
        else
            EXPECT_FALSE(e.project().clips[1].transitionTime) << tick;
    }
    // 0.2 + 0.7 gives 0.9, written with a decimal comma.
    slider->setValue(700);
    EXPECT_EQ(part<ui::rows::Row>("linhaDuracao")->label()->text(), "Duração 0,9 s");
}

TEST_F(LibraryLooks, TransitionOnEveryCutCopiesItsLengthAndLeavesTheEndCard) {
    Project p = withClips({2, 2, 2, 2}, "/tmp/mervex-nao-existe/fala.mov");
    p.clips[1].transition = Transition::wipeUp;
    p.clips[1].transitionTime = 0.8;
    p.clips[3].card = true;
    Editor& e = opened(p);
    // With the playhead at 0 and nothing selected, the section shows cut 1, whose transition and
    // length are the ones copied.
    library(e, Aba::transicoes);
    EXPECT_TRUE(tile("Cortina para cima")->escolhido());
    click(part("transicaoEmTodos"));
    EXPECT_EQ(steps(e), 1);
    EXPECT_EQ(e.project().clips[2].transition, Transition::wipeUp);
    EXPECT_EQ(e.project().clips[2].transitionTime, 0.8);
    // The cut into the end card stays plain.
    EXPECT_FALSE(e.project().clips[3].transition);
}

// --- Elements ---

class LibraryElements : public LibraryLooks {
protected:
    // Gives an Editor whose motion renders return a fixed address without drawing anything. The
    // engine has to be in place before a motion tile is clicked.
    Editor& withMotions(Project p) {
        Editor& e = opened(std::move(p));
        MotionEngines engines;
        engines.render = [](const Overlay&, Motion::CanvasSize, double, const Motion::Progress&) {
            return Url::file("/tmp/motion.mov");
        };
        e.motion().setMotionEngines(engines);
        return e;
    }
};

TEST_F(LibraryElements, TilesComeInDeclarationOrderAndNoneIsEverChosen) {
    Editor& e = opened(withClips({10}, "/tmp/mervex-nao-existe/fala.mov"));
    library(e, Aba::elementos);
    QStringList cards, motions;
    for (auto* t : library_->findChildren<ui::CartaoDeGaleria*>()) {
        // The object name's prefix tells the two galleries apart, since their accessible names
        // overlap.
        if (t->objectName().startsWith("cena_")) cards << t->accessibleName();
        if (t->objectName().startsWith("motion_")) motions << t->accessibleName();
    }
    EXPECT_EQ(cards, QStringList({"Título", "Destaque", "Lista", "Número", "Comparação", "Nome e cargo"}));
    EXPECT_EQ(motions, QStringList({"Título", "Lista", "Passos", "Citação", "Número", "Chamada"}));
    click(tile("Destaque"));
    ASSERT_EQ(e.project().overlays.size(), 1u);
    EXPECT_EQ(e.project().overlays[0].kind, Overlay::Kind::card);
    EXPECT_EQ(e.project().overlays[0].card, CardKind::highlight);
    click(tile("Zoom"));
    EXPECT_EQ(e.project().overlays.back().kind, Overlay::Kind::zoom);
    // These tiles add something at each click instead of holding a choice, so none stays marked.
    EXPECT_EQ(chosenTiles(), 0);
    EXPECT_EQ(steps(e), 2);

    // Past the end there is no source time: the tiles add nothing. (The
    // preview refreshes of the steps above end first: each seeks the player
    // to the playhead, within the video.)
    ASSERT_TRUE(spinUntil([&] { return !e.previews().building(); }));
    e.setTime(10.5);
    click(tile("Forma"));
    click(tile("Comparação"));
    EXPECT_EQ(e.project().overlays.size(), 2u);
}

TEST_F(LibraryElements, FreezeAddsOneSecondInOneUndoStep) {
    // 4 + 6 makes 10 s; the frame held at 2 s adds one, giving 11.
    Editor& e = opened(withClips({4, 6}, "/tmp/mervex-nao-existe/fala.mov"));
    e.setTime(2);
    library(e, Aba::elementos);
    click(tile("Congelar"));
    EXPECT_NEAR(e.project().duration(), 11, 1e-9);
    EXPECT_EQ(steps(e), 1);
    e.undo();
    EXPECT_NEAR(e.project().duration(), 10, 1e-9);
}

TEST_F(LibraryElements, AMotionNearTheEndLastsWhatRemainsButAtLeastOneSecond) {
    // The motion lasts 6 s unless less remains, and at least 1 s. At 8 s, 2 s remain and are used;
    // at 9.5 s the remaining 0.5 s is raised to 1; at 2 s the 8 s left exceed the motion's own 6.
    const std::pair<double, double> table[] = {{8, 2}, {9.5, 1}, {2, 6}};  // playhead, length of "Lista"
    for (const auto& [at, length] : table) {
        // A new Editor for each row, so the overlay counted below is that row's own.
        Editor& e = withMotions(withClips({10}, "/tmp/mervex-nao-existe/fala.mov"));
        e.setTime(at);
        library(e, Aba::elementos);
        auto* motion = library_->findChild<ui::CartaoDeGaleria*>("motion_list");
        click(motion);
        // The overlay is there only once the render has ended, so the test waits for the Editor to
        // stop being busy.
        ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
        ASSERT_EQ(e.project().overlays.size(), 1u) << at;
        const Overlay& added = e.project().overlays.back();
        EXPECT_EQ(added.kind, Overlay::Kind::motion);
        EXPECT_DOUBLE_EQ(added.duration, length) << at;
    }
}

TEST_F(LibraryElements, MotionTilesWhoseStillsCannotBeTakenSayWhyAndStillAddTheirMotions) {
    // As when the browser that draws the stills refuses to start.
    const ui::MotionThumb::Taker real = ui::MotionThumb::taker();
    // `taker()` returns a reference to a hook shared by the whole program, so the real one is kept
    // above and put back below.
    ui::MotionThumb::taker() = [](MotionTemplate, MotionTheme, double, int) -> QCoro::Task<Motions::Still> {
        co_return Motions::Still{std::nullopt, "O navegador que desenha os motions parou de responder"};
    };
    // Stills cached by an earlier test would otherwise be shown without asking the failing hook.
    ui::MotionThumb::cache().clear();
    Editor& e = withMotions(withClips({10}, "/tmp/mervex-nao-existe/fala.mov"));
    library(e, Aba::elementos);
    // Both waits keep their results in variables instead of asserting: a fatal assertion here
    // would leave the test with the failing hook still installed for those that follow.
    const bool said = spinUntil([&] { return shown("motionSemPrevia"); });
    const auto thumbs = library_->findChildren<ui::MotionThumb*>();
    const bool allMarked = spinUntil([&] {
        return std::all_of(thumbs.begin(), thumbs.end(), [](auto* t) { return !t->failure().isEmpty(); });
    });
    ui::MotionThumb::taker() = real;
    ASSERT_TRUE(said);
    EXPECT_TRUE(allMarked);
    // `all_of` is true for an empty list, so this count is what gives the check above its meaning.
    EXPECT_EQ(thumbs.size(), 6);
    EXPECT_EQ(text("motionSemPrevia"), "Sem prévia dos motions: O navegador que desenha os motions parou de responder");
    snapshot(library_.get(), "biblioteca-motions-sem-previa");
    // Adding a motion uses the render engine, not the still, so a tile without a preview still
    // works.
    click(library_->findChild<ui::CartaoDeGaleria*>("motion_title"));
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_EQ(e.project().overlays.size(), 1u);
}

// --- Snapshots over a real frame ---

class LibrarySnapshots : public LibraryLooks {
protected:
    fs::path video() {
        fs::path out = folder_ / "fala.mp4";
        // Draws a 6 s portrait test pattern, as long as the three 2 s clips of the test. This
        // needs an `ffmpeg` with libx264 on the machine.
        run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=360x640:rate=30:duration=6", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
             "yuv420p", out.string()});
        return out;
    }
};

TEST_F(LibrarySnapshots, EveryTabOverARealFrame) {
    EditorServices s = services();
    // Replaces the fixture's media with the real one, so that the thumbnails come from decoded
    // frames.
    s.media = std::make_shared<StandardMedia>();
    Project p = withClips({2, 2, 2}, video().string());
    // The playhead at 3 s is in clip 2, so its vignette is the marked effect. The cut after that
    // clip leads to clip 3, so the dissolve below is the marked transition.
    p.clips[1].effect = VideoEffect::vignette;
    p.clips[2].transition = Transition::dissolve;
    p.color = ColorAdjust::presets()[5].adjust;  // "Cinema"
    Editor& e = opened(p, s);
    e.setTime(3);

    library(e, Aba::efeitos);
    auto* effects = part<ui::GaleriaQuadro>("galeriaDeEfeitos");
    // The limit is a full minute because a real frame is decoded and drawn with each effect.
    ASSERT_TRUE(spinUntil([&] { return effects->thumbnails() == 41; }, 60000));
    snapshot(library_.get(), "biblioteca-efeitos");

    e.setAba(Aba::filtros);
    QApplication::processEvents();
    auto* filters = part<ui::GaleriaQuadro>("galeriaDeFiltros");
    ASSERT_TRUE(spinUntil([&] { return filters->thumbnails() == 15; }, 60000));
    snapshot(library_.get(), "biblioteca-filtros");

    e.setAba(Aba::transicoes);
    QApplication::processEvents();
    snapshot(library_.get(), "biblioteca-transicoes");

    e.setAba(Aba::elementos);
    QApplication::processEvents();
    auto thumbs = library_->findChildren<ui::MotionThumb*>();
    ASSERT_EQ(thumbs.size(), 6);
    // Without Chromium the tiles keep their placeholder; the snapshot shows that.
    spinUntil([&] { return std::all_of(thumbs.begin(), thumbs.end(), [](auto* t) { return t->hasStill(); }); },
              120000);
    snapshot(library_.get(), "biblioteca-elementos");

    // A second visit shows every still at once, from the run's cache.
    const bool all = std::all_of(thumbs.begin(), thumbs.end(), [](auto* t) { return t->hasStill(); });
    // Leaving the tab and returning rebuilds the tiles, so they are looked up again below and not
    // through `thumbs`. There is no wait this time, so a still that shows at once can only have
    // been kept from the first visit.
    e.setAba(Aba::transicoes);
    e.setAba(Aba::elementos);
    QApplication::processEvents();
    for (auto* t : library_->findChildren<ui::MotionThumb*>()) EXPECT_EQ(t->hasStill(), all);
}

}  // namespace
}  // namespace tovik::testing
