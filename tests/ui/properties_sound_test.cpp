// The "Cortes automáticos" and "Som" groups of the whole-video view: their
// value rules as tables, then each group built over an editor and driven
// through its widgets (the cut settings, the sound switches, the music rows
// and the one undo step of "Tirar música").
#include "ui_fixture.h"

#include "document/auto_additions.h"
#include "editor/previews.h"
#include "ui/properties/properties_groups.h"
#include "ui/properties/properties_sound_rules.h"
#include "ui/kit/brand.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>

namespace tovik::testing {
namespace {

using ui::sound::rhythmIndex;

// The index is 0 for "Natural", 1 for "Dinâmico" and 2 for "Intenso", with -1 when none matches.
// Both settings must lie less than 0.01 away: 0.259 and 0.051 are each 0.009 from "Intenso" and
// still count, while 0.26 is already out.
TEST(InspectorSoundRules, theRhythmIsTheFirstWithinAHundredthOnBothSettings) {
    struct Case {
        double minSilence, pad;
        int rhythm;
    } cases[] = {
        {0.4, 0.1, 1},     // the editor's defaults: "Dinâmico"
        {1.2, 0.25, 0},    // "Natural"
        {1.205, 0.25, 0},  // both within 0.01
        {1.25, 0.25, -1},  // "Próprio"
        {1.2, 0.1, -1},    // one of the two is not enough
        {0.25, 0.06, 2},   // "Intenso"
        {0.259, 0.051, 2},
        {0.26, 0.06, -1},  // 0.01 away is already outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(rhythmIndex(c.minSilence, c.pad), c.rhythm) << c.minSilence << " / " << c.pad;
}

TEST(InspectorSoundRules, labelsUseTheDecimalCommaAndTheClock) {
    EXPECT_EQ(ui::sound::pauseLabel(0.4), "Pausa mínima: 0,4 s");
    // One decimal for the pause, so 1.205 reads the same as the 1.2 of "Natural", which it also
    // matches as a rhythm.
    EXPECT_EQ(ui::sound::pauseLabel(1.205), "Pausa mínima: 1,2 s");
    EXPECT_EQ(ui::sound::padLabel(0.1), "Folga: 0,10 s");
    EXPECT_EQ(ui::sound::padLabel(0.25), "Folga: 0,25 s");
    // 65.3 s is one minute and 5.3 s; the seconds are padded to two digits as on a clock.
    EXPECT_EQ(ui::sound::musicStartLabel(65.3), "Começa em 1:05,3 da música");
    // An absent start means that the music plays from its beginning, so it reads as zero.
    EXPECT_EQ(ui::sound::musicStartLabel(std::nullopt), "Começa em 0:00,0 da música");
}

TEST(InspectorSoundRules, theMusicStartIsAbsentAtZeroOrBefore) {
    EXPECT_EQ(ui::sound::storedMusicStart(0), std::nullopt);
    EXPECT_EQ(ui::sound::storedMusicStart(-3), std::nullopt);
    // Every comparison with NaN is false, so it comes out absent only if the rule asks for a value
    // above zero; a rule that turned away values of zero or less would store it.
    EXPECT_EQ(ui::sound::storedMusicStart(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(ui::sound::storedMusicStart(1), 1.0);
    EXPECT_EQ(ui::sound::storedMusicStart(600), 600.0);
}

// Four 2 s clips of one file, with `cues` in this order along the timeline:
// 'v' a zoom (whoosh), 'p' a text (pop), 'd' a keyword (ding), one a second.
Project withCues(const std::string& cues, std::optional<bool> sfx = true) {
    Project p = withClips({2, 2, 2, 2});
    p.sfx = sfx;
    for (size_t i = 0; i < cues.size(); ++i) {
        // Cues fall at 0.5, 1.5, 2.5 and so on, clear of the clip edges at 2, 4 and 6. The 8 s of
        // clips hold up to eight of them.
        const double at = 0.5 + double(i);
        if (cues[i] == 'd') {
            Word w{"forte", at, at + 0.3};
            // The emphasis is what makes a word a keyword, and so a ding.
            w.emphasis = true;
            p.words.push_back(w);
            continue;
        }
        Overlay o;
        // Any letter other than 'v' and 'd' ends up as a text.
        o.kind = cues[i] == 'v' ? Overlay::Kind::zoom : Overlay::Kind::text;
        o.sourceStart = at;
        o.duration = 0.5;
        p.overlays.push_back(o);
    }
    return p;
}

TEST(InspectorSoundRules, theSoundsNoteCountsEachCueInTheTablesOrder) {
    const std::string off =
        "Ligue para tocar sozinho: whoosh em zooms e transições, pop quando entra texto, cena ou foto, ding nas "
        "palavras-chave.";
    struct Case {
        Project project;
        std::string note;
    } cases[] = {
        {withCues("vvd", std::nullopt), off},
        {withCues("vvd", false), off},
        {withCues(""),
         "Ligado, mas ainda não há zoom, transição, texto nem palavra-chave no vídeo: nenhum som toca. Use Inserir "
         "ou a Edição automática."},
        {withCues("vdvdv"), "5 sons no vídeo: 3 whoosh, 2 ding. Toque a prévia para ouvir."},
        {withCues("dddd"), "4 sons no vídeo: 4 ding. Toque a prévia para ouvir."},
        {withCues("dvp"), "3 sons no vídeo: 1 whoosh, 1 pop, 1 ding. Toque a prévia para ouvir."},
    };
    // The cases cover both ways of being off, absent and false. "dvp" sets the cues in the
    // opposite order to the table, and the note still starts with the whoosh. A sound that never
    // plays is left out, as the pop is for "vdvdv".
    for (const Case& c : cases) EXPECT_EQ(ui::sound::soundsNote(c.project), c.note);

    // A transition whooshes too.
    Project cut = withCues("");
    // There are no overlays or words in this project, so the single whoosh can only come from the
    // transition.
    cut.clips[2].transition = Transition::fade;
    EXPECT_EQ(ui::sound::soundsNote(cut), "1 sons no vídeo: 1 whoosh. Toque a prévia para ouvir.");
}

// --- The groups on screen ---

class InspectorSoundUi : public EditorTest {
protected:
    void SetUp() override {
        // The application object must exist before the first widget does.
        guiApp();
        EditorTest::SetUp();
    }
    void TearDown() override {
        hosts_.clear();
        // Events still queued by the closed groups are handled while the editors' fixture is still
        // standing.
        QApplication::processEvents();
        EditorTest::TearDown();
    }

    // The group's content on the inspector's surface, 288 px wide.
    QWidget* show(QWidget* (*maker)(Editor&, QWidget*), Editor& e) {
        // A plain function pointer is enough, since both groups are made from an editor and a
        // parent.
        auto host = std::make_unique<QWidget>();
        host->setObjectName("inspetorDeTeste");
        host->setFixedWidth(288);
        // The rule selects by object name, so the background stays on the host and is not
        // inherited by the controls inside the group.
        host->setStyleSheet(QString("QWidget#inspetorDeTeste { background: %1; }").arg(ui::Marca::superficie.name()));
        host->setAttribute(Qt::WA_StyledBackground, true);
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The host is the group's parent and therefore deletes it.
        column->addWidget(maker(e, host.get()));
        column->addStretch(1);
        host->show();
        hosts_.push_back(std::move(host));
        // The host has been moved from, so it is reached through the list from here on.
        fit(hosts_.back().get());
        // Returns the whole host and not the group; the helpers search by name, so either would
        // do.
        return hosts_.back().get();
    }
    // The whole column at its height for 288 px, as the inspector's scroll
    // area gives it, then the picture.
    static void look(QWidget* host, const std::string& name) {
        fit(host);
        snapshot(host, name);
    }
    static void fit(QWidget* host) {
        QApplication::processEvents();
        // A layout with wrapped text needs its height worked out for 288 px; for others that
        // question has no answer and the size hint is used.
        const int height = host->layout()->hasHeightForWidth() ? host->layout()->heightForWidth(288)
                                                                : host->sizeHint().height();
        // The fixed height replaces the earlier one, so this can run again after rows have come or
        // gone.
        host->setFixedHeight(height);
        QApplication::processEvents();
    }

    static QString text(QWidget* w, const char* name) {
        auto* label = w->findChild<QLabel*>(name);
        return label ? label->text() : QString("<none>");
    }
    // The label of the row that holds the control `name`.
    static QString rowLabel(QWidget* w, const char* name) {
        QWidget* control = part(w, name);
        if (!control) return "<none>";
        // The label is looked for next to the control, among the direct children of the same
        // parent, so this only works for rows that hold the two side by side.
        auto* label = control->parentWidget()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        return label ? label->text() : QString("<none>");
    }
    static bool visible(QWidget* w, const char* name) {
        auto* found = w->findChild<QWidget*>(name);
        return found && found->isVisible();
    }
    static bool checked(QWidget* w, const char* name) {
        auto* button = w->findChild<QAbstractButton*>(name);
        // A button that does not exist counts as not checked.
        return button && button->isChecked();
    }
    static void click(QWidget* w, const char* name) {
        auto* button = part<QAbstractButton>(w, name);
        if (!button) return;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
    }
    static void slide(QWidget* w, const char* name, double value, double minimum, double step) {
        auto* slider = part<QSlider>(w, name);
        if (!slider) return;
        // The slider counts whole steps from its minimum: 1.25 with a minimum of 0.2 and a step of
        // 0.001 is position 1050. The rounding matters, because the division may land a hair under
        // 1050 and a plain cast would drop a step.
        slider->setValue(int(std::lround((value - minimum) / step)));
        QApplication::processEvents();
    }
    // The rhythm segment that shows as chosen: 0–2 the rhythms, 3 "Próprio".
    static int rhythmShown(QWidget* w) {
        // Stays -1 when no segment is lit, so a group that shows no rhythm fails the comparison.
        int shown = -1;
        for (int i = 0; i < 4; ++i)
            if (checked(w, ("ritmo" + std::to_string(i)).c_str())) {
                // The segments exclude each other; a second lit one is reported here instead of
                // hiding behind the value returned.
                EXPECT_EQ(shown, -1) << "two segments lit";
                shown = i;
            }
        return shown;
    }

    static Project withMusic(const fs::path& file = "/tmp/mervex-nao-existe/trilha de fundo.mp3") {
        Project p = withClips({10});
        // Volume 0.3, no rise in the pauses and a start at 12 s: three values that differ from the
        // plain ones, so a row that ignored the project would show it. The default file does not
        // exist, which the tests of the rows do not need.
        p.music = Music{Url::file(file.string()), 0.3, false, 12.0};
        return p;
    }

    // Owns each host shown and, through it, its group.
    std::vector<std::unique_ptr<QWidget>> hosts_;
};

TEST_F(InspectorSoundUi, theCutRowsWriteTheEditorsSettingsAndFollowThem) {
    Editor& e = opened(withClips({10}));
    QWidget* g = show(ui::makeCutsGroup, e);
    EXPECT_EQ(rhythmShown(g), 1);  // fresh settings: "Dinâmico"
    EXPECT_EQ(rowLabel(g, "pausaMinima"), "Pausa mínima: 0,4 s");
    EXPECT_EQ(rowLabel(g, "folga"), "Folga: 0,10 s");
    look(g, "inspetor-cortes-automaticos");

    // One click writes both settings, and the two rows below have to follow.
    click(g, "ritmo2");  // "Intenso"
    EXPECT_DOUBLE_EQ(e.minSilence(), 0.25);
    EXPECT_DOUBLE_EQ(e.silencePad(), 0.06);
    EXPECT_EQ(rhythmShown(g), 2);
    click(g, "ritmo0");  // "Natural"
    EXPECT_DOUBLE_EQ(e.minSilence(), 1.2);
    EXPECT_DOUBLE_EQ(e.silencePad(), 0.25);
    EXPECT_EQ(rowLabel(g, "pausaMinima"), "Pausa mínima: 1,2 s");
    EXPECT_EQ(rowLabel(g, "folga"), "Folga: 0,25 s");
    EXPECT_EQ(part<QSlider>(g, "pausaMinima")->value(), 1000);  // (1.2 − 0.2) / 0.001

    // The sliders write unsnapped values; the rhythm follows them.
    slide(g, "pausaMinima", 1.25, 0.2, 0.001);
    EXPECT_NEAR(e.minSilence(), 1.25, 1e-9);
    // 1.25 is 0.05 away from "Natural", too far to match, so the fourth segment lights up.
    EXPECT_EQ(rhythmShown(g), 3);
    click(g, "ritmo3");  // "Próprio" keeps the custom settings
    EXPECT_NEAR(e.minSilence(), 1.25, 1e-9);
    EXPECT_EQ(rhythmShown(g), 3);
    slide(g, "pausaMinima", 1.205, 0.2, 0.001);
    // 0.005 away from 1.2 and with the padding still at 0.25, so "Natural" lights up again without
    // a click on it.
    EXPECT_EQ(rhythmShown(g), 0);
    slide(g, "folga", 0.17, 0.03, 0.001);
    EXPECT_NEAR(e.silencePad(), 0.17, 1e-9);
    EXPECT_EQ(rowLabel(g, "folga"), "Folga: 0,17 s");
    // A padding of 0.17 is 0.08 away from "Natural": one setting out of range is enough.
    EXPECT_EQ(rhythmShown(g), 3);

    // A change made elsewhere shows at once.
    e.setMinSilence(0.4);
    e.setSilencePad(0.1);
    QApplication::processEvents();
    EXPECT_EQ(rhythmShown(g), 1);
    // (0.1 − 0.03) / 0.001 is 70.
    EXPECT_EQ(part<QSlider>(g, "folga")->value(), 70);

    click(g, "mostrarOQueSai");
    EXPECT_TRUE(e.previews().showSilence());
    // The switch was turned on by the click above; turning it off from the editor's side checks
    // the other direction.
    e.previews().setShowSilence(false);
    QApplication::processEvents();
    EXPECT_FALSE(checked(g, "mostrarOQueSai"));

    auto* vicios = part<QLineEdit>(g, "vicios");
    EXPECT_EQ(vicios->text(), "né, ahn, hum, hã, éé, eh, uh");
    EXPECT_EQ(vicios->cursorPosition(), 0);  // the list shows from its start
    // Selecting everything makes the typed text replace the default list instead of joining it.
    vicios->selectAll();
    QTest::keyClicks(vicios, "tipo, , assim ");
    // The text is kept just as typed, with its empty entry and trailing space; tidying it here
    // would move the cursor under the user's hands.
    EXPECT_EQ(e.fillerList(), "tipo, , assim ");

    // The settings outlive the window: a new editor starts from them.
    slide(g, "pausaMinima", 0.25, 0.2, 0.001);
    slide(g, "folga", 0.06, 0.03, 0.001);
    Editor& next = make();
    QWidget* again = show(ui::makeCutsGroup, next);
    EXPECT_EQ(rhythmShown(again), 2);
    EXPECT_EQ(part<QLineEdit>(again, "vicios")->text(), "tipo, , assim ");
    EXPECT_FALSE(checked(again, "mostrarOQueSai"));  // never stored
}

TEST_F(InspectorSoundUi, theCutButtonsRunTheEditorsJobsWithTheTypedList) {
    Project p = withClips({10});
    for (const char* said : {"então", "tipo", "vamos", "lá"}) {
        // The count grows with each word, giving starts at 0.5, 1.1, 1.7 and 2.3, each word 0.4 s
        // long.
        const double at = 0.5 + 0.6 * double(p.words.size());
        p.words.push_back(Word{said, at, at + 0.4});
    }
    Editor& e = opened(p);
    QWidget* g = show(ui::makeCutsGroup, e);
    std::vector<std::string> jobs;
    QObject::connect(&e, &Editor::busyChanged, g, [&] {
        // The signal also comes when a job ends; only the calls that find a job running are noted.
        if (e.busy()) jobs.push_back(*e.busy());
    });
    auto run = [&](const char* button) {
        click(g, button);
        // Each job has to finish before the next button is pressed. The ASSERT leaves only this
        // lambda, and the button's name tells which job hung.
        ASSERT_TRUE(spinUntil([&] { return !e.busy(); })) << button;
    };
    // For the silences only the job's name is checked, in the list at the end, not its result.
    run("cortarSilencios");
    run("cortarRepeticoes");
    EXPECT_EQ(e.notice(), "Nenhuma repetição encontrada");
    auto* vicios = part<QLineEdit>(g, "vicios");
    vicios->selectAll();
    // Spaces around a word and empty entries must not matter to the job. Of the two words listed,
    // only "tipo" is spoken, hence the one cut.
    QTest::keyClicks(vicios, " tipo ,, ahn");
    run("cortarVicios");
    EXPECT_EQ(e.notice(), "1 vício cortado (Ctrl+Z desfaz)");
    EXPECT_EQ(jobs, (std::vector<std::string>{"Procurando silêncios…", "Procurando repetições…", "Procurando vícios…"}));
}

TEST_F(InspectorSoundUi, theSoundsSwitchStoresTrueOrNothing) {
    // Starts from a stored false, which has to read as off just like an absent value.
    Editor& e = opened(withCues("vdvdv", false));
    QWidget* g = show(ui::makeSoundGroup, e);
    EXPECT_FALSE(checked(g, "sonsAutomaticos"));
    EXPECT_TRUE(text(g, "notaDosSons").startsWith("Ligue para tocar sozinho"));
    click(g, "sonsAutomaticos");
    EXPECT_EQ(e.project().sfx, true);
    // The note follows the switch at once: three zooms give whooshes and two keywords give dings.
    EXPECT_EQ(text(g, "notaDosSons"), "5 sons no vídeo: 3 whoosh, 2 ding. Toque a prévia para ouvir.");
    look(g, "inspetor-som-sons-ligados");
    click(g, "sonsAutomaticos");
    EXPECT_EQ(e.project().sfx, std::nullopt);  // the stored false is gone

    // The sounds stay on while everything that could trigger one is removed, which gives the third
    // wording of the note.
    e.editProject([](Project& p) { p.sfx = true, p.overlays.clear(), p.words.clear(); });
    QApplication::processEvents();
    EXPECT_TRUE(checked(g, "sonsAutomaticos"));
    EXPECT_TRUE(text(g, "notaDosSons").startsWith("Ligado, mas ainda não há zoom"));
}

TEST_F(InspectorSoundUi, theVoiceRowsShowTheProjectAndPassTheChoiceOn) {
    Project p = withClips({10});
    p.voiceFX = VoiceEffect::robot;
    Editor& e = opened(p);
    QWidget* g = show(ui::makeSoundGroup, e);
    auto* effect = part<QComboBox>(g, "efeitoDeVoz");
    // "Nenhum" and nine effects.
    ASSERT_EQ(effect->count(), 10);
    EXPECT_EQ(effect->itemText(0), "Nenhum");
    EXPECT_EQ(effect->itemText(9), "Salão");
    EXPECT_EQ(effect->currentText(), "Robô");
    EXPECT_FALSE(checked(g, "melhorarVoz"));
    // No treatment and no effect left: the editor clears it at once.
    effect->setCurrentIndex(0);
    // Setting the index does not count as a choice by the user, so the signal that the row listens
    // to is sent by hand.
    emit effect->activated(0);
    QApplication::processEvents();
    // The result is not checked: the wait only covers a job that may have started.
    spinUntil([&] { return !e.busy(); });
    EXPECT_EQ(e.project().voiceFX, std::nullopt);
    EXPECT_EQ(effect->currentText(), "Nenhum");

    // The treatment's job fails on the missing video: the switch, on while
    // the job ran, shows the unchanged project again.
    std::vector<std::string> jobs;
    QObject::connect(&e, &Editor::busyChanged, g, [&] {
        if (e.busy()) jobs.push_back(*e.busy());
    });
    click(g, "melhorarVoz");
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    // The job did start, so the switch's return to off comes from its failure and not from a click
    // that went nowhere.
    EXPECT_EQ(jobs, std::vector<std::string>{"Tratando a voz…"});
    EXPECT_TRUE(e.error());
    EXPECT_EQ(e.project().voice, std::nullopt);
    EXPECT_FALSE(checked(g, "melhorarVoz"));
}

TEST_F(InspectorSoundUi, theMusicRowsWriteTheirStoredForms) {
    Editor& e = opened(withClips({10}));
    QWidget* g = show(ui::makeSoundGroup, e);
    EXPECT_TRUE(visible(g, "escolherMusica"));
    EXPECT_FALSE(visible(g, "volumeDaMusica"));
    look(g, "inspetor-som-sem-musica");
    click(g, "escolherMusica");  // the file panel is cancelled: nothing changes
    EXPECT_FALSE(e.project().music);

    e.setProject(withMusic());
    // Records the new project now, so that it does not wait to be committed in the middle of the
    // steps below.
    e.flushPendingCommit();
    QApplication::processEvents();
    EXPECT_FALSE(visible(g, "escolherMusica"));
    EXPECT_TRUE(text(g, "arquivoDaMusica").startsWith("Música: "));
    // The label may be shortened to fit 288 px, so only its opening is compared; the whole name is
    // in the tooltip.
    EXPECT_EQ(part<QLabel>(g, "arquivoDaMusica")->toolTip(), "Música: trilha de fundo.mp3");
    EXPECT_EQ(rowLabel(g, "comecoDaMusica"), "Começa em 0:12,0 da música");
    EXPECT_FALSE(checked(g, "subirNasPausas"));
    // 0.3 in steps of 0.001.
    EXPECT_EQ(part<QSlider>(g, "volumeDaMusica")->value(), 300);
    look(g, "inspetor-som-com-musica");

    slide(g, "volumeDaMusica", 0, 0, 0.001);
    // Silent music is still music with a volume, unlike the start, where zero is stored as absent.
    EXPECT_EQ(e.project().music->volume, 0.0);  // 0 stays a value
    slide(g, "volumeDaMusica", 0.8, 0, 0.001);
    EXPECT_NEAR(e.project().music->volume, 0.8, 1e-9);

    auto* start = part<QSpinBox>(g, "comecoDaMusica");
    EXPECT_EQ(start->minimum(), 0);
    EXPECT_EQ(start->maximum(), 600);
    start->setValue(65);
    // The value is in the project before the event loop runs; only the label is given time to
    // follow.
    EXPECT_EQ(e.project().music->start, 65.0);
    QApplication::processEvents();
    EXPECT_EQ(rowLabel(g, "comecoDaMusica"), "Começa em 1:05,0 da música");
    start->setValue(0);
    // Zero is the same as no start, so projects that sound alike are also stored alike.
    EXPECT_EQ(e.project().music->start, std::nullopt);
    EXPECT_EQ(rowLabel(g, "comecoDaMusica"), "Começa em 0:00,0 da música");

    click(g, "subirNasPausas");
    // The project came with a stored false, so the first click turns the switch on.
    EXPECT_EQ(e.project().music->duck, std::nullopt);  // on is stored as nothing, never true
    click(g, "subirNasPausas");
    EXPECT_EQ(e.project().music->duck, false);
}

TEST_F(InspectorSoundUi, takingTheMusicOffIsOneStepThatUndoRestores) {
    Editor& e = opened(withMusic());
    QWidget* g = show(ui::makeSoundGroup, e);
    // A copy, because the click removes the original.
    const Music before = *e.project().music;
    click(g, "tirarMusica");
    EXPECT_FALSE(e.project().music);
    EXPECT_TRUE(visible(g, "escolherMusica"));
    EXPECT_FALSE(visible(g, "arquivoDaMusica"));
    // Moves the test's clock well past the delay after which a waiting change is recorded. A
    // commit left behind by the click would show up here as a second step.
    clock->advance(Editor::commitDelayMs * 2);
    QApplication::processEvents();
    EXPECT_EQ(steps(e), 1);  // the pause after it records nothing more

    e.undo();
    QApplication::processEvents();
    // The next line reads through the music, so the test stops here if the undo did not bring it
    // back.
    ASSERT_TRUE(e.project().music);
    EXPECT_EQ(*e.project().music, before);  // volume, start and ducking
    EXPECT_EQ(rowLabel(g, "comecoDaMusica"), "Começa em 0:12,0 da música");
    // The stored false came back as false and not as absent, which would show the switch on.
    EXPECT_FALSE(checked(g, "subirNasPausas"));
}

// A steady tone: music without a single beat.
fs::path steadyTone(const fs::path& file) {
    const int rate = 22050, seconds = 3;
    std::ofstream out(file, std::ios::binary);
    auto put = [&](std::uint32_t value, int bytes) {
        // Writes the lowest byte first, as WAV requires, whatever the byte order of the machine.
        for (int i = 0; i < bytes; ++i) out.put(char((value >> (8 * i)) & 0xFF));
    };
    // Two bytes for each sample: 22050 × 3 × 2 = 132300.
    const std::uint32_t data = rate * seconds * 2;
    out << "RIFF";
    // The size leaves out the 8 bytes read so far and counts what follows: 4 for "WAVE", 24 for
    // the format chunk, 8 for the data chunk's header, then the samples.
    put(36 + data, 4);
    out << "WAVEfmt ";
    // The format chunk in its fixed order: its length of 16, PCM, one channel, the sample rate,
    // the bytes per second (44100), the bytes per sample and the bits per sample.
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
    out << "data";
    put(data, 4);
    // A 440 Hz sine at a constant 6000 out of 32767, with no change in loudness to be taken for a
    // beat. Negative samples pass through an unsigned type to keep their two's complement bytes.
    for (int i = 0; i < rate * seconds; ++i)
        put(std::uint16_t(std::int16_t(6000 * std::sin(2 * M_PI * 440 * i / rate))), 2);
    // The stream closes as the function returns, so the file is complete before anything reads it.
    return file;
}

TEST_F(InspectorSoundUi, musicWithoutBeatsGivesTheEditorsNotice) {
    Editor& e = opened(withMusic(steadyTone(folder_ / "tom.wav")));
    QWidget* g = show(ui::makeSoundGroup, e);
    // Made before the click, so that it sees the job from its start.
    BusySeen seen(e);
    click(g, "zoomNaBatida");
    EXPECT_TRUE(seen.saw("Ouvindo a música…"));
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    // Finding no beats is a normal result: a notice and not an error.
    EXPECT_EQ(e.error(), std::nullopt);
    EXPECT_EQ(e.notice(), "Não achei batidas fortes na música");
    EXPECT_TRUE(e.project().overlays.empty());
    // No zoom was added, so there must be no empty step to undo either.
    EXPECT_EQ(steps(e), 0);
}

}  // namespace
}  // namespace tovik::testing
