// The inspector's sections for one clip, several items and one caption:
// the clip's table read and written without a window (stored forms at their
// edges, rows shown and hidden by the clip), then each section built over an
// editor and driven through its real widgets.
#include "ui_fixture.h"

#include "editor/caption_editing.h"
#include "ui/properties/properties_caption_tables.h"
#include "ui/properties/properties_clip_table.h"
#include "ui/properties/properties_items.h"
#include "ui/kit/controls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStandardItemModel>
#include <QStyleOptionSlider>

namespace tovik::testing {
namespace {

namespace tb = ui::table;

class InspectorItems : public WindowTest {
protected:
    // Two clips of 4 s, two texts and one zoom over them.
    static Project fixture() {
        Project p = withClips({4, 4});
        for (auto kind : {Overlay::Kind::text, Overlay::Kind::text, Overlay::Kind::zoom}) {
            Overlay o;
            o.kind = kind;
            o.text = kind == Overlay::Kind::text ? "Oi" : "";
            o.sourceStart = 1;
            o.duration = 2;
            p.overlays.push_back(o);
        }
        return p;
    }

    // Nine words in three captions from 0 to 3.6 s.
    static Project spoken() {
        Project p = fixture();
        const char* said[] = {"um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove"};
        for (int i = 0; i < 9; ++i) {
            Word w;
            w.text = said[i];
            w.start = 0.4 * i;
            w.end = 0.4 * i + 0.4;
            p.words.push_back(w);
        }
        return p;
    }

    // A panel 288 px wide on the dark surface holding `section`.
    QWidget* host(QWidget* section, int height = 1600) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName("inspetor");
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(section);
        scroll->resize(288, height);
        scroll->show();
        hosts_.emplace_back(scroll);
        QApplication::processEvents();
        return scroll;
    }
    void TearDown() override {
        hosts_.clear();
        WindowTest::TearDown();
    }

    // Writes through the picker row showing `entry`.
    static void choose(const tb::Table& t, const char* name, const QString& entry) {
        const auto* p = tb::picker(t, name);
        ASSERT_NE(p, nullptr) << name;
        const int index = int(p->texts.indexOf(entry));
        ASSERT_GE(index, 0) << entry.toStdString();
        p->write(index);
    }
    static void click(QWidget* w, const char* name) {
        auto* button = part<QAbstractButton>(w, name);
        if (!button) return;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
    }
    static bool visible(QWidget* w, const char* name) {
        auto* found = w->findChild<QWidget*>(name);
        return found && found->isVisible();
    }
    static QString title(QWidget* w, const char* name) {
        auto* button = w->findChild<QAbstractButton*>(name);
        return button ? button->text() : QString("<none>");
    }

    std::vector<std::unique_ptr<QWidget>> hosts_;
};

TEST_F(InspectorItems, theClipTableStoresEachValueInItsForm) {
    Editor& e = opened(fixture());
    const Uuid id = e.project().clips[0].id;
    const ui::ClipBinding clip(e, e.project().clips[0]);
    const tb::Table t = tb::clipTable(clip);
    auto live = [&] { return e.project().clips[0]; };

    EXPECT_EQ(tb::names(t),
              (std::vector<std::string>{"enquadramento", "espelhar", "girar", "espelharEGirarTodos", "esquerdaDireita",
                                        "cimaBaixo", "notaEnquadramento", "tempoESom", "velocidadeDoTrecho", "reverso",
                                        "volume", "somEntra", "somSai", "corDoTrecho", "brilho", "contraste",
                                        "saturacao", "exposicao", "zerarCor", "estaCorEmTodos", "notaCor",
                                        "animacaoDoTrecho", "entradaDoTrecho", "saidaDoTrecho", "duracaoDaAnimacao",
                                        "efeitos", "transicao", "duracaoDaTransicao", "efeitoNaImagem",
                                        "transicaoEmTodos", "efeitoEmTodos", "removerObjeto", "removerObjetoDoVideo",
                                        "desfazerRemocoes", "acoesDoTrecho", "duplicar", "copiarParaOInicio",
                                        "apagarTrecho"}));

    // Volume: 0.999 and above is the default; the label rounds halves up.
    const tb::Slider* volume = tb::slider(t, "volume");
    ASSERT_TRUE(volume);
    struct VolumeCase {
        double value;
        std::optional<double> stored;
        const char* label;
    };
    for (const VolumeCase& c : {VolumeCase{0.995, 0.995, "Volume 100%"}, VolumeCase{0.5, 0.5, "Volume 50%"},
                                VolumeCase{1.0, std::nullopt, "Volume 100%"}, VolumeCase{0.999, std::nullopt, "Volume 100%"},
                                VolumeCase{0.004, 0.004, "Volume 0%"}}) {
        volume->row.write(c.value);
        EXPECT_EQ(live().volume, c.stored) << c.value;
        EXPECT_EQ(volume->caption(), c.label) << c.value;
    }

    // The animation's length shows only with an animation; near 0.5 is the default.
    const tb::Slider* length = tb::slider(t, "duracaoDaAnimacao");
    ASSERT_TRUE(length);
    EXPECT_FALSE(tb::shown(t, "duracaoDaAnimacao"));
    choose(t, "saidaDoTrecho", "Esmaecer");
    EXPECT_TRUE(tb::shown(t, "duracaoDaAnimacao"));
    EXPECT_EQ(length->row.read(), 0.5);
    EXPECT_EQ(length->caption(), "Duração 0,5 s");
    length->row.write(0.505);
    EXPECT_FALSE(live().animTime);
    length->row.write(0.52);
    EXPECT_EQ(live().animTime, 0.52);
    choose(t, "saidaDoTrecho", "Nenhuma");
    EXPECT_FALSE(live().animOut);
    EXPECT_FALSE(tb::shown(t, "duracaoDaAnimacao"));

    // Fades: "Não" stores none; the rows read in seconds with a comma.
    EXPECT_EQ(tb::picker(t, "somEntra")->texts, (QStringList{"Não", "0,3 s", "0,5 s", "1,0 s", "2,0 s"}));
    choose(t, "somEntra", "0,3 s");
    EXPECT_EQ(live().somEntra, 0.3);
    choose(t, "somEntra", "Não");
    EXPECT_FALSE(live().somEntra);

    // The transitions under their groups' titles, which are never chosen.
    const QStringList transitions = tb::picker(t, "transicao")->texts;
    EXPECT_EQ(transitions.mid(0, 4), (QStringList{"Nenhuma", "Básicas", "Dissolver", "Escurecer"}));
    EXPECT_EQ(transitions.size(), 1 + 4 + 17);
    choose(t, "transicao", "Cortinas");
    EXPECT_FALSE(live().transition);

    // A transition's length only for those that mix the clips, 0.4 when absent.
    for (auto [entry, mixes] : {std::pair{"Zoom", false}, {"Flash", false}, {"Glitch", false}, {"Dissolver", true},
                                {"Íris", true}, {"Empurrar", true}, {"Zoom através", true}}) {
        choose(t, "transicao", entry);
        EXPECT_EQ(tb::shown(t, "duracaoDaTransicao"), mixes) << entry;
    }
    EXPECT_EQ(tb::slider(t, "duracaoDaTransicao")->row.read(), 0.4);
    tb::slider(t, "duracaoDaTransicao")->row.write(0.395);
    EXPECT_FALSE(live().transitionTime);

    // Colour: back exactly at neutral stores none and hides its buttons.
    EXPECT_FALSE(tb::shown(t, "zerarCor"));
    tb::slider(t, "brilho")->row.write(0.1);
    tb::slider(t, "saturacao")->row.write(1.5);
    EXPECT_TRUE(live().ajuste);
    EXPECT_TRUE(tb::shown(t, "zerarCor"));
    tb::slider(t, "brilho")->row.write(-0.3 + 500 * 0.0006);  // the centre tick
    tb::slider(t, "saturacao")->row.write(1);
    EXPECT_FALSE(live().ajuste);
    EXPECT_FALSE(tb::shown(t, "estaCorEmTodos"));

    // The effect button names the effect, or asks for one.
    EXPECT_EQ(tb::button(t, "efeitoNaImagem")->title(), "Escolher…");
    e.editProject([](Project& p) { p.clips[0].effect = VideoEffect::vhs; });
    EXPECT_EQ(tb::button(t, "efeitoNaImagem")->title(), "VHS");

    // The reverse button follows the reversed render; the removal waits for it to go.
    EXPECT_EQ(tb::button(t, "reverso")->title(), "Reverso (de trás para frente)");
    EXPECT_TRUE(tb::button(t, "removerObjetoDoVideo")->enabled());
    e.editProject([](Project& p) { p.clips[0].reverso = Reverso{}; });
    EXPECT_EQ(tb::button(t, "reverso")->title(), "Desfazer o reverso");
    EXPECT_FALSE(tb::button(t, "removerObjetoDoVideo")->enabled());

    // A write once the clip is gone changes nothing.
    e.editProject([&](Project& p) { std::erase_if(p.clips, [&](const Clip& c) { return c.id == id; }); });
    const Project before = e.project();
    volume->row.write(0.3);
    tb::button(t, "espelhar")->press();
    EXPECT_EQ(e.project(), before);
    EXPECT_EQ(volume->caption(), "Volume 100%");  // the copy it was made from
}

TEST_F(InspectorItems, removalsCountTheClipsOwnFileWithTheMainSourceForNone) {
    Project p = fixture();
    const Url other = Url::file("/tmp/mervex-nao-existe/outro.mov");
    Remocao main, named, elsewhere;
    named.file = p.source;
    elsewhere.file = other;
    p.remocoes = std::vector<Remocao>{main, named, elsewhere};
    EXPECT_EQ(tb::removalsOf(p, std::nullopt), 2);
    EXPECT_EQ(tb::removalsOf(p, p.source), 2);
    EXPECT_EQ(tb::removalsOf(p, other), 1);
    p.remocoes.reset();
    EXPECT_EQ(tb::removalsOf(p, std::nullopt), 0);

    Editor& e = opened(fixture());
    e.editProject([&](Project& q) { q.remocoes = std::vector<Remocao>{main}; });
    const tb::Table t = tb::clipTable(ui::ClipBinding(e, e.project().clips[0]));
    EXPECT_TRUE(tb::shown(t, "desfazerRemocoes"));
    EXPECT_EQ(tb::button(t, "desfazerRemocoes")->title(), "Desfazer a remoção");
    e.editProject([&](Project& q) { q.remocoes = std::vector<Remocao>{main, named, main}; });
    EXPECT_EQ(tb::button(t, "desfazerRemocoes")->title(), "Desfazer as 3 remoções");
}

TEST_F(InspectorItems, theClipSectionDrivesItsControlsAndADragIsOneStep) {
    Editor& e = opened(fixture());
    e.setSelection(e.project().clips[0].id);
    QWidget* w = host(ui::makeClipSections(e, e.project().clips[0], nullptr));
    auto live = [&] { return e.project().clips[0]; };
    EXPECT_EQ(part<QLabel>(w, "tituloItem")->text(), "Trecho do vídeo");
    snapshot(w, "inspetor-trecho");

    // "Espelhar" twice: no flip stored, not false.
    stepsFromHere(e);
    click(w, "espelhar");
    EXPECT_EQ(live().flip, true);
    click(w, "espelhar");
    EXPECT_FALSE(live().flip);

    // "Girar 90°" four times: no turns; after the first the copy-to-all shows.
    EXPECT_FALSE(visible(w, "espelharEGirarTodos"));
    click(w, "girar");
    EXPECT_EQ(live().turns, 1);
    EXPECT_TRUE(visible(w, "espelharEGirarTodos"));
    for (int i = 0; i < 3; ++i) click(w, "girar");
    EXPECT_FALSE(live().turns);
    EXPECT_FALSE(visible(w, "espelharEGirarTodos"));
    clock->advance(Editor::commitDelayMs);

    // The volume slider dragged in several moves: every move written, one step.
    stepsFromHere(e);
    auto* slider = part<QSlider>(w, "volume");
    ASSERT_TRUE(slider);
    static_cast<QScrollArea*>(w)->ensureWidgetVisible(slider);
    QApplication::processEvents();
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.minimum = slider->minimum(), option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    option.orientation = Qt::Horizontal;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QPoint at = handle.center();
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    std::vector<double> volumes;
    for (int move = 0; move < 4; ++move) {
        at.rx() -= 20;
        QMouseEvent drag(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(slider, &drag);
        QApplication::processEvents();
        volumes.push_back(live().volume.value_or(1));
        clock->advance(40);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    for (size_t i = 1; i < volumes.size(); ++i) EXPECT_LT(volumes[i], volumes[i - 1]);
    EXPECT_EQ(part<QSlider>(w, "volume"), slider);  // updated in place, never rebuilt
    auto* label = slider->parentWidget()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), tb::volumeLabel(volumes.back()));
    EXPECT_EQ(steps(e), 0);
    clock->advance(Editor::commitDelayMs);
    EXPECT_EQ(steps(e), 1);
    e.undo();
    EXPECT_FALSE(live().volume);
    QApplication::processEvents();
    EXPECT_EQ(label->text(), "Volume 100%");

    // A picker through its combo box; the duration slider appears in place.
    EXPECT_FALSE(visible(w, "duracaoDaAnimacao"));
    auto* entrance = part<QComboBox>(w, "entradaDoTrecho");
    entrance->setCurrentIndex(entrance->findText("Zoom para dentro"));
    emit entrance->activated(entrance->currentIndex());
    QApplication::processEvents();
    EXPECT_EQ(live().animIn, ClipAnimation::zoomIn);
    EXPECT_TRUE(visible(w, "duracaoDaAnimacao"));

    // The transitions' group titles cannot be chosen.
    auto* transition = part<QComboBox>(w, "transicao");
    auto* model = qobject_cast<QStandardItemModel*>(transition->model());
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->item(transition->findText("Básicas"))->isEnabled());
    EXPECT_TRUE(model->item(transition->findText("Dissolver"))->isEnabled());

    // The effect gallery opens under its button and stores each choice.
    click(w, "efeitoNaImagem");
    auto* gallery = w->findChild<QWidget*>("galeriaDeEfeitos");
    ASSERT_TRUE(gallery);
    EXPECT_TRUE(gallery->isVisible());
    const auto tiles = gallery->findChildren<ui::CartaoDeGaleria*>();
    ASSERT_EQ(tiles.size(), 41);  // "Nenhum" and the 40 effects
    snapshot(gallery, "inspetor-trecho-efeitos");
    QTest::mouseClick(tiles[1], Qt::LeftButton, {}, tiles[1]->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(live().effect, VideoEffect::bw);
    EXPECT_EQ(title(w, "efeitoNaImagem"), "Preto e branco");
    EXPECT_TRUE(gallery->isVisible());  // several can be tried in a row
    EXPECT_TRUE(tiles[1]->escolhido());
    QTest::mouseClick(tiles[0], Qt::LeftButton, {}, tiles[0]->rect().center());
    QApplication::processEvents();
    EXPECT_FALSE(live().effect);
    EXPECT_EQ(title(w, "efeitoNaImagem"), "Escolher…");
    gallery->close();

    // Mirror and turn copied to every other clip in one step.
    clock->advance(Editor::commitDelayMs);
    click(w, "girar");
    click(w, "girar");
    clock->advance(Editor::commitDelayMs);
    stepsFromHere(e);
    click(w, "espelharEGirarTodos");
    EXPECT_EQ(e.project().clips[1].turns, 2);
    EXPECT_FALSE(e.project().clips[1].flip);
    EXPECT_EQ(steps(e), 1);

    // "Apagar trecho" deletes the selected clip.
    const size_t clips = e.project().clips.size();
    click(w, "apagarTrecho");
    EXPECT_EQ(e.project().clips.size(), clips - 1);
}

TEST_F(InspectorItems, severalItemsOfferTheirActionsAndDeleteTheThree) {
    Editor& e = opened(fixture());
    const Project& p = e.project();
    e.setSelection(p.overlays[0].id);
    e.setAlso({p.overlays[1].id, p.clips[1].id});
    QWidget* w = host(ui::makeSeveralSection(e, nullptr), 320);
    EXPECT_EQ(part<QLabel>(w, "tituloItem")->text(), "3 itens selecionados");
    EXPECT_TRUE(visible(w, "mesmoEstilo"));
    EXPECT_EQ(title(w, "apagarOs"), "Apagar os 3");
    snapshot(w, "inspetor-varios");

    // A zoom among the overlays, or a single text with a clip: no shared style.
    e.setAlso({p.overlays[2].id, p.clips[1].id});
    QApplication::processEvents();
    EXPECT_FALSE(visible(w, "mesmoEstilo"));
    e.setAlso({p.clips[1].id});
    QApplication::processEvents();
    EXPECT_FALSE(visible(w, "mesmoEstilo"));
    EXPECT_EQ(title(w, "apagarOs"), "Apagar os 2");
    EXPECT_EQ(part<QLabel>(w, "tituloItem")->text(), "2 itens selecionados");

    // An id that names nothing counts in the title, not in the button.
    e.setAlso({p.overlays[1].id, p.clips[1].id, Uuid::random()});
    QApplication::processEvents();
    EXPECT_EQ(part<QLabel>(w, "tituloItem")->text(), "4 itens selecionados");
    EXPECT_EQ(title(w, "apagarOs"), "Apagar os 3");

    // Two texts and a clip go in one step.
    e.setAlso({p.overlays[1].id, p.clips[1].id});
    QApplication::processEvents();
    const Uuid keptZoom = p.overlays[2].id, keptClip = p.clips[0].id;
    stepsFromHere(e);
    click(w, "apagarOs");
    ASSERT_EQ(e.project().overlays.size(), 1u);
    EXPECT_EQ(e.project().overlays[0].id, keptZoom);
    ASSERT_EQ(e.project().clips.size(), 1u);
    EXPECT_EQ(e.project().clips[0].id, keptClip);
    EXPECT_EQ(steps(e), 1);
}

TEST_F(InspectorItems, severalItemsDropTheSelection) {
    Editor& e = opened(fixture());
    e.setSelection(e.project().overlays[0].id);
    e.setAlso({e.project().clips[0].id});
    QWidget* w = host(ui::makeSeveralSection(e, nullptr));
    click(w, "tirarSelecao");
    EXPECT_FALSE(e.selection());
    EXPECT_TRUE(e.also().empty());
}

TEST_F(InspectorItems, theCaptionSectionRewritesAndRemovesACaption) {
    Editor& e = opened(spoken());
    ASSERT_GE(e.captions().size(), 2u);
    e.setSelectedCaption(0);
    ASSERT_TRUE(e.caption());
    QWidget* w = host(ui::makeCaptionSection(e, 0, nullptr), 320);
    auto* field = part<QLineEdit>(w, "legenda");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "um dois três");
    snapshot(w, "inspetor-legenda");

    // Typing reaches nothing until Enter; then the words are replaced in one step.
    stepsFromHere(e);
    field->selectAll();
    QTest::keyClicks(field, "um dois tres quatro");
    EXPECT_EQ(e.project().words.size(), 9u);
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(e.project().words.size(), 10u);
    EXPECT_EQ(e.project().words[2].text, "tres");
    EXPECT_EQ(e.project().words[3].text, "quatro");
    EXPECT_EQ(steps(e), 1);

    // Another caption selected loads its text, dropping what was typed.
    QTest::keyClicks(field, " esquecido");
    e.setSelectedCaption(e.captions()[1].words.first);  // a caption is picked by its first word
    QApplication::processEvents();
    ASSERT_TRUE(e.caption());
    EXPECT_EQ(field->text(), ui::qtext(e.caption()->text));

    // "Apagar legenda" removes its words and leaves the caption.
    const size_t words = e.project().words.size();
    const int removed = e.caption()->words.second - e.caption()->words.first;
    click(w, "apagarLegenda");
    EXPECT_EQ(e.project().words.size(), words - size_t(removed));
    EXPECT_FALSE(e.caption());

    // The way to this caption's look: the captions tab, this caption only.
    e.setSelectedCaption(0);
    e.setAba(Aba::texto);
    click(w, "estiloDestaLegenda");
    EXPECT_EQ(e.aba(), Aba::legendas);
    EXPECT_EQ(e.captionEditing().captionScope(), CaptionScope::current);
}

}  // namespace
}  // namespace tovik::testing
