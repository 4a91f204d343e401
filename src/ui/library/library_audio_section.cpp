// The library's audio section: the background music, the built-in sound
// effects and the user's own sounds, the automatic sounds, the voice
// clean-up and effects, and the two ways of adding a spoken track. It keeps
// no copy of the project: each control calls one editor command or writes
// one field, and every group re-reads the project when it changes.
#include "compose/sound_effects.h"
#include "document/enum_table.h"
#include "document/stored_form.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/overlays.h"
#include "editor/project_files.h"
#include "editor/recording.h"
#include "editor/sheets.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/row_kit.h"
#include "ui/kit/text.h"
#include "ui/library/library.h"
#include "ui/library/library_sections.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

namespace tovik::ui {

// Named, so its helpers never meet another file's in a unity batch.
namespace audio_section {
namespace {

// The symbol of each built-in sound's tile, by sound id.
std::string_view soundIcon(std::string_view id) {
    // Ids are matched exactly and in order. The table is separate from `Composer::sounds`, so a
    // new sound needs a row here to get its own symbol.
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"vush", "wind"},          {"swipe", "arrow.right"},
        {"pop", "bubble.left"},    {"ding", "bell"},
        {"boom", "burst"},         {"riser", "arrow.up.right"},
        {"click", "cursorarrow.click"}, {"camera", "camera"},
        {"typing", "keyboard"},    {"notify", "app.badge"},
        {"shimmer", "sparkle"},    {"tick", "clock"},
    };
    for (const auto& [sound, icon] : table)
        if (sound == id) return icon;
    // An id without a row still gets a tile, with this general speaker symbol.
    return "speaker.wave.2";
}

// Used by the sound tiles and the voice tiles alike, so both grids keep the same shape.
constexpr double kTileProportion = 1.6;

// "Volume 13%": the percentage rounded to the nearest whole, halves away from zero.
QString volumeText(double volume) { return QString("Volume %1%").arg(std::lround(volume * 100)); }

// The music's file name without its last extension.
QString musicName(const Music& music) {
    // Only the last extension goes: "theme.final.mp3" is shown as "theme.final".
    return qtext(std::filesystem::path(music.url.lastComponent()).stem().string());
}

// A one-line plain-text label that cuts a long text with an ellipsis.
class OneLine : public QLabel {
public:
    // The ignored horizontal policy lets the layout disregard the text's width, so a long file
    // name is cut and does not push the panel wider.
    explicit OneLine(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFull(const QString& text) {
        // The section refreshes on every project change, mostly with the same name; stopping here
        // spares the tooltip and the elision.
        if (text == full_) return;
        full_ = text;
        setToolTip(plainTip(text));
        cut();
    }
    const QString& full() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The width has changed, so the visible part is worked out again from the full text.
        QLabel::resizeEvent(event);
        cut();
    }

private:
    // Cuts `full_`, not the text on show, so characters return when the label grows. The floor of
    // 20 pixels gives the elision a usable width before the layout has sized the label.
    void cut() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(20, width()))); }
    QString full_;
};

QLabel* hint(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(sistema(11));
    label->setStyleSheet(QString("color: %1;").arg(Marca::texto3.name()));
    return label;
}

// Makes a button for this section. A null symbol or an empty tip leaves that part unset; the
// object name is always given.
BotaoDoPainel* panelButton(const QString& title, const char* name, const char* symbol, const QString& tip,
                           QWidget* parent) {
    auto* button = new BotaoDoPainel(title, parent);
    button->setObjectName(name);
    if (symbol) button->setSimbolo(symbol);
    if (!tip.isEmpty()) button->setToolTip(tip);
    return button;
}

QGridLayout* tileGrid() {
    auto* g = new QGridLayout;
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(Biblioteca::entreColunas);
    g->setVerticalSpacing(10);
    // Equal stretch shares the width evenly among the three columns.
    for (int c = 0; c < Biblioteca::colunasTres; ++c) g->setColumnStretch(c, 1);
    return g;
}

void place(QGridLayout* grid, QWidget* tile, int i) {
    // Fills the rows from the left: with three columns, tile 4 lands in row 1, column 1, both
    // counted from zero.
    grid->addWidget(tile, i / Biblioteca::colunasTres, i % Biblioteca::colunasTres);
}

// Builds its controls once and then only updates them. A click or a switch goes to the editor, and
// `projectChanged` or `busyChanged` brings the result back through `refresh`, so the project stays
// the single source of what is shown.
class AudioSection : public rows::ScrollColumn {
public:
    AudioSection(Editor& ed, QWidget* parent) : rows::ScrollColumn("secaoAudio", "colunaAudio", 20, parent), ed_(ed) {
        // The four builders set the pointers that `refresh` uses without checking, so they must
        // all run before the connections and the first refresh. Their order is also the order of
        // the groups on screen.
        buildMusic();
        buildSounds();
        buildVoice();
        buildNarration();
        // Added after the last group, so spare height gathers below the groups and does not spread
        // them apart.
        column()->addStretch(1);
        connect(&ed, &Editor::projectChanged, this, [this] { refresh(); });
        // A voice render that fails leaves the project as it was: the
        // switch the user flipped must show the project again.
        connect(&ed, &Editor::busyChanged, this, [this] { refresh(); });
        refresh();
    }

private:
    const Project& project() const { return ed_.project(); }

    // A group: its heading over its items, 10 px apart, aligned to the leading edge.
    QVBoxLayout* group(const QString& title, const char* name) {
        // The returned layout belongs to this box, and the builders get the box back through
        // `parentWidget()` to use as the parent of their controls.
        auto* box = new QWidget(widget());
        box->setObjectName(name);
        auto* items = new QVBoxLayout(box);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(10);
        items->addWidget(new RotuloDeSecao(title, box));
        column()->addWidget(box);
        return items;
    }

    // Writes one field of the music, when there is music.
    void editMusic(const std::function<void(Music&)>& body) {
        // Leaves before any edit begins when there is no music. The check inside the edit guards
        // the dereference on the project that the editor hands over.
        if (!project().music) return;
        ed_.editProject([&](Project& p) {
            if (p.music) body(*p.music);
        });
    }

    // Builds both faces of the group, one for a project without music and one for a project with
    // it. `refresh` shows one and hides the other, so adding or removing music creates no widgets.
    void buildMusic() {
        QVBoxLayout* items = group("Música de fundo", "musicaDeFundo");
        QWidget* box = items->parentWidget();

        semMusica_ = new QWidget(box);
        semMusica_->setObjectName("semMusica");
        auto* without = new QVBoxLayout(semMusica_);
        without->setContentsMargins(0, 0, 0, 0);
        without->setSpacing(10);
        auto* choose = panelButton("Escolher música…", "escolherMusica", "music.note", {}, semMusica_);
        choose->setCheio(true);
        connect(choose, &QAbstractButton::clicked, this, [this] { ed_.files().addMusic(); });
        without->addWidget(choose);
        auto* note = hint("Ela entra devagar, repete se acabar, some no fim e abaixa enquanto você fala.", semMusica_);
        note->setObjectName("dicaMusica");
        without->addWidget(note);
        items->addWidget(semMusica_);

        comMusica_ = new QWidget(box);
        comMusica_->setObjectName("comMusica");
        auto* with = new QVBoxLayout(comMusica_);
        with->setContentsMargins(0, 0, 0, 0);
        with->setSpacing(10);
        auto* nameLine = new QHBoxLayout;
        nameLine->setSpacing(6);
        auto* note2 = new QLabel(comMusica_);
        note2->setPixmap(Icons::pixmap("music.note", 15, Marca::texto2, devicePixelRatioF()));
        nameLine->addWidget(note2);
        nome_ = new OneLine(comMusica_);
        nome_->setObjectName("nomeDaMusica");
        nome_->setFont(sistema(12));
        nome_->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
        nameLine->addWidget(nome_, 1);
        with->addLayout(nameLine);

        rows::Slider volume;
        // A first text only; `refresh` writes the real percentage once there is music.
        volume.label = volumeText(0);
        volume.name = "volumeDaMusica";
        // The fallback to 0 lets the row be read while the project has no music.
        volume.read = [this] { return project().music ? project().music->volume : 0.0; };
        // The value is captured by copy and written through `editMusic`, so a change that arrives
        // after the music was removed does nothing.
        volume.write = [this](double v) { editMusic([v](Music& m) { m.volume = v; }); };
        volume_ = rows::slider(std::move(volume), comMusica_);
        volume_->label()->setObjectName("rotuloVolume");
        with->addWidget(volume_);

        rows::Switch duck;
        duck.label = "Subir nas pausas da fala";
        duck.name = "subirNasPausas";
        // With music, an absent setting counts as on and only a stored false reads as off. Without
        // music the switch reads off, but then its row is hidden.
        duck.read = [this] { return project().music && project().music->duck.value_or(true); };
        duck.write = [this](bool on) { editMusic([on](Music& m) { m.duck = stored::absentOrFalse(on); }); };
        duck_ = rows::toggle(std::move(duck), comMusica_);
        with->addWidget(duck_);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        auto* beats = panelButton("Zoom na batida", "zoomNaBatida", nullptr,
                                  "Põe zooms curtinhos nas batidas da música", comMusica_);
        connect(beats, &QAbstractButton::clicked, this, [this] { ed_.agent().beatZooms(); });
        auto* swap = panelButton("Trocar", "trocarMusica", nullptr, {}, comMusica_);
        // The same command as the first choice of music; this button keeps no state of its own
        // about the swap.
        connect(swap, &QAbstractButton::clicked, this, [this] { ed_.files().addMusic(); });
        auto* remove = panelButton("Tirar", "tirarMusica", nullptr, {}, comMusica_);
        // Emptying the optional discards the volume and the pause setting together with the track,
        // and `refresh` then goes back to the face without music.
        connect(remove, &QAbstractButton::clicked, this, [this] { ed_.change([](Project& p) { p.music.reset(); }); });
        buttons->addWidget(beats);
        buttons->addWidget(swap);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        with->addLayout(buttons);
        items->addWidget(comMusica_);
    }

    void buildSounds() {
        QVBoxLayout* items = group("Efeitos sonoros", "efeitosSonoros");
        QWidget* box = items->parentWidget();
        QGridLayout* grid = tileGrid();
        int i = 0;
        // The tiles follow the composer's own list, so a sound added there appears here without a
        // change to this loop.
        for (const Composer::SoundEffect& sound : Composer::sounds) {
            auto* sample = new AmostraDeIcone(std::string(soundIcon(sound.id)), Marca::blocoSom);
            auto* tile = new CartaoDeGaleria(qtext(sound.name), kTileProportion, sample, box);
            tile->setObjectName(QString("som_%1").arg(qtext(sound.id)));
            // The handler owns a copy of the id as a string, because it runs long after the loop
            // variable is gone.
            connect(tile, &QAbstractButton::clicked, this,
                    [this, id = std::string(sound.id)] { ed_.overlays().addSound(id); });
            place(grid, tile, i++);
        }
        items->addLayout(grid);

        auto* own = panelButton("Um som seu…", "umSomSeu", "folder", {}, box);
        own->setCheio(true);
        connect(own, &QAbstractButton::clicked, this, [this] { ed_.files().addSoundFile(); });
        items->addWidget(own);

        rows::Switch automatic;
        automatic.label = "Sons automáticos";
        automatic.name = "sonsAutomaticos";
        automatic.tooltip = "Whoosh nos zooms e transições, pop quando entra texto, cena ou foto, ding nas "
                            "palavras-chave";
        // Here an absent value means off, the opposite of the music's pause setting, so the two
        // fallbacks must not be made alike.
        automatic.read = [this] { return project().sfx.value_or(false); };
        automatic.write = [this](bool on) { ed_.editProject([on](Project& p) { p.sfx = stored::trueOrAbsent(on); }); };
        sfx_ = rows::toggle(std::move(automatic), box);
        items->addWidget(sfx_);
    }

    void buildVoice() {
        QVBoxLayout* items = group("Voz", "voz");
        QWidget* box = items->parentWidget();
        rows::Switch better;
        better.label = "Melhorar a voz";
        better.name = "melhorarAVoz";
        better.tooltip = "Tira ruído e eco, dá presença e deixa o volume igual. A 1ª vez leva um tempo por vídeo.";
        better.read = [this] { return project().voice.value_or(false); };
        // Goes through the recording commands and does not write the field itself, since cleaning
        // the voice can need a render. Until the project holds the new value, a refresh puts the
        // switch back to the stored one.
        better.write = [this](bool on) { ed_.recording().setVoice(on); };
        voice_ = rows::toggle(std::move(better), box);
        items->addWidget(voice_);

        QGridLayout* grid = tileGrid();
        auto* normal = new CartaoDeGaleria("Normal", kTileProportion, new AmostraDeIcone("person.wave.2", Marca::texto2),
                                           box);
        normal->setObjectName("vozNormal");
        // The normal voice is the absence of an effect, not a value of the enum, so this tile
        // clears the setting.
        connect(normal, &QAbstractButton::clicked, this, [this] { ed_.recording().setVoiceEffect(std::nullopt); });
        place(grid, normal, 0);
        // Each tile is stored with the value it stands for, which is what `refresh` compares with
        // the project to mark the chosen one.
        effects_.push_back({std::nullopt, normal});
        // Cell 0 is taken by the normal voice, so the effects start at 1.
        int i = 1;
        // Goes through all the enum's cases, so a new effect gets its tile, its object name and
        // its place in `effects_` here.
        for (VoiceEffect effect : allCases<VoiceEffect>()) {
            auto* tile = new CartaoDeGaleria(qtext(name(effect)), kTileProportion,
                                             new AmostraDeIcone("waveform.badge.mic", Marca::texto2), box);
            tile->setObjectName(QString("voz_%1").arg(qtext(rawValue(effect))));
            // The effect is captured by value; a reference would outlive the loop variable.
            connect(tile, &QAbstractButton::clicked, this, [this, effect] { ed_.recording().setVoiceEffect(effect); });
            place(grid, tile, i++);
            effects_.push_back({effect, tile});
        }
        items->addLayout(grid);
    }

    void buildNarration() {
        QVBoxLayout* items = group("Narração", "narracao");
        QWidget* box = items->parentWidget();
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        auto* computer = panelButton("Voz do computador…", "vozDoComputador", "text.bubble",
                                     "Escreva o texto e uma voz do computador narra", box);
        // Only sets the editor's state for the narration sheet; this section does not build or
        // hold that sheet.
        connect(computer, &QAbstractButton::clicked, this, [this] { ed_.sheets().setNarrationOpen(true); });
        auto* record = panelButton("Gravar", "gravarVoz", "mic",
                                   "O vídeo toca sem som enquanto você fala; a gravação entra onde começou", box);
        connect(record, &QAbstractButton::clicked, this, [this] { ed_.recording().startVoiceOver(); });
        buttons->addWidget(computer);
        buttons->addWidget(record);
        buttons->addStretch(1);
        items->addLayout(buttons);
    }

    // Copies the project's state into the controls. It runs after each project change and each
    // busy change, so it has to be cheap and must give the same result when nothing has changed.
    void refresh() {
        const Project& p = project();
        // The two conditions are opposites, so exactly one face of the music group is meant to
        // show at a time.
        semMusica_->setVisible(!p.music);
        comMusica_->setVisible(bool(p.music));
        // The music rows are read only while there is music; otherwise they keep their last
        // values, hidden, until the next track.
        if (p.music) {
            nome_->setFull(musicName(*p.music));
            volume_->refresh();
            duck_->refresh();
            const QString volume = volumeText(p.music->volume);
            // The label is touched only when the rounded text differs. Volumes of 0.126 and 0.134
            // both give "Volume 13%", so moving between them leaves it alone.
            if (volume_->label()->text() != volume) volume_->label()->setText(volume);
        }
        sfx_->refresh();
        voice_->refresh();
        // Two empty optionals compare equal, so the normal tile is marked when the project has no
        // effect; otherwise the tile with the same effect is. The tiles that do not match are
        // unmarked in the same pass.
        for (const auto& [effect, tile] : effects_) tile->setEscolhido(p.voiceFX == effect);
    }

    // Held by reference, so the editor must outlive this section.
    Editor& ed_;
    // The widgets below are set by the builders and belong to their Qt parents; these pointers
    // only reach them again in `refresh`.
    QWidget* semMusica_ = nullptr;
    QWidget* comMusica_ = nullptr;
    OneLine* nome_ = nullptr;
    rows::Row* volume_ = nullptr;
    rows::Row* duck_ = nullptr;
    rows::Row* sfx_ = nullptr;
    rows::Row* voice_ = nullptr;
    std::vector<std::pair<std::optional<VoiceEffect>, CartaoDeGaleria*>> effects_;
};

}  // namespace
}  // namespace audio_section

// Takes only the editor from the library, since this section uses none of the panel's shared
// state. The parent owns the result.
QWidget* makeAudioSection(Biblioteca& library, QWidget* parent) {
    return new audio_section::AudioSection(library.ed(), parent);
}

}  // namespace tovik::ui
