// The "Cortes automáticos" and "Som" groups of the whole-video view.
//
// Each is built once when its group opens and updated in place on the
// signals of what it shows: the cut settings are editing preferences of the
// editor (stored in the user's settings, not in the project); the sound rows
// read the project. A music layout that comes and goes is hidden, never
// rebuilt, so a slider keeps its drag.
#include "ui/properties/properties_groups.h"

#include "document/enum_table.h"
#include "document/project.h"
#include "document/stored_form.h"
#include "editor/agent.h"
#include "editor/auto_edit.h"
#include "editor/editor.h"
#include "editor/previews.h"
#include "editor/project_files.h"
#include "editor/recording.h"
#include "editor/templates.h"
#include "ui/properties/properties_sound_pieces.h"
#include "ui/properties/properties_sound_rules.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/sound_controls.h"
#include "ui/kit/text.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tovik::ui {

namespace {

// Where a box's rows live. A row made there is not moved when its layout
// takes it: a move restyles the row, and a menu restyled makes its popup
// before it is ever opened.
QWidget* corpo(Secao* box) { return box->corpo()->parentWidget(); }

// --- "Cortes automáticos" ---

class CutsGroup : public sound::GroupColumn {
public:
    CutsGroup(Editor& ed, QWidget* parent) : GroupColumn("grupoCortes", parent), ed_(ed) {
        buildRhythm();
        buildCuts();
        buildFillers();
        connect(&ed, &Editor::minSilenceChanged, this, [this] { refresh(); });
        connect(&ed, &Editor::silencePadChanged, this, [this] { refresh(); });
        connect(&ed, &Editor::fillerListChanged, this, [this] { vicios_->refresh(); });
        connect(&ed.previews(), &Previews::showSilenceChanged, this, [this] { mostrar_->refresh(); });
        refresh();
        vicios_->refresh();
        mostrar_->refresh();
    }

private:
    void buildRhythm() {
        Secao* box = this->box("ritmoDosCortes");
        {
            rows::IndexPicker d;
            d.label = "Ritmo";
            d.tooltip = "Natural deixa respirar; Dinâmico corta as pausas médias; Intenso corta quase todas";
            d.name = "ritmo";
            for (const Ritmo& r : EdicaoPronta::ritmos()) d.texts << qtext(r.nome);
            d.texts << "Próprio";
            // "Próprio", the last segment, when no rhythm matches.
            d.read = [this] {
                const int i = sound::rhythmIndex(ed_.minSilence(), ed_.silencePad());
                return i >= 0 ? i : int(EdicaoPronta::ritmos().size());
            };
            d.write = [this](int i) {
                const auto& rhythms = EdicaoPronta::ritmos();
                if (i < 0 || i >= int(rhythms.size())) return;  // "Próprio" keeps the settings
                ed_.setMinSilence(rhythms[size_t(i)].minSilence);
                ed_.setSilencePad(rhythms[size_t(i)].pad);
            };
            ritmo_ = sound::segments(d, corpo(box));
            box->corpo()->addWidget(ritmo_);
        }
        {
            rows::Slider d;
            d.label = qtext(sound::pauseLabel(ed_.minSilence()));
            d.tooltip = "Pausas maiores que isto são cortadas";
            d.name = "pausaMinima";
            d.minimum = 0.2, d.maximum = 1.5, d.step = 0.001;
            d.read = [this] { return ed_.minSilence(); };
            d.write = [this](double v) { ed_.setMinSilence(v); };
            pausa_ = rows::slider(d, corpo(box));
            box->corpo()->addWidget(pausa_);
        }
        {
            rows::Slider d;
            d.label = qtext(sound::padLabel(ed_.silencePad()));
            d.tooltip = "Quanto de silêncio fica antes e depois da fala, para não comer o começo das palavras";
            d.name = "folga";
            d.minimum = 0.03, d.maximum = 0.3, d.step = 0.001;
            d.read = [this] { return ed_.silencePad(); };
            d.write = [this](double v) { ed_.setSilencePad(v); };
            folga_ = rows::slider(d, corpo(box));
            box->corpo()->addWidget(folga_);
        }
        {
            rows::Switch d;
            d.label = "Mostrar na timeline o que sai";
            d.tooltip = "Pinta de vermelho, antes de cortar, as pausas que vão sair";
            d.name = "mostrarOQueSai";
            d.read = [this] { return ed_.previews().showSilence(); };
            d.write = [this](bool on) { ed_.previews().setShowSilence(on); };
            mostrar_ = sound::wide(rows::toggle(d, corpo(box)));
            box->corpo()->addWidget(mostrar_);
        }
    }

    BotaoDoPainel* button(Secao* box, const QString& text, const char* name, const QString& tooltip) {
        auto* b = new BotaoDoPainel(text, corpo(box));
        b->setObjectName(name);
        b->setToolTip(tooltip);
        return b;
    }

    void buildCuts() {
        Secao* box = this->box("cortarAgora");
        auto* silencios = button(box, "Cortar silêncios agora", "cortarSilencios", "Tira as pausas com o ritmo escolhido");
        connect(silencios, &QAbstractButton::clicked, this, [this] { ed_.automatic().cutSilence(); });
        box->corpo()->addLayout(sound::buttonsLine({silencios}));
        auto* repeticoes = button(box, "Cortar repetições", "cortarRepeticoes",
                                  "Quando você recomeça uma frase, a tentativa que ficou pela metade sai");
        connect(repeticoes, &QAbstractButton::clicked, this, [this] { ed_.automatic().cutRetakes(); });
        box->corpo()->addLayout(sound::buttonsLine({repeticoes}));
    }

    void buildFillers() {
        Secao* box = this->box("viciosDeLinguagem");
        rows::TextField d;
        d.label = "Vícios";
        d.tooltip = "Palavras a cortar, separadas por vírgula";
        d.name = "vicios";
        d.read = [this] { return qtext(ed_.fillerList()); };
        d.write = [this](const QString& text) { ed_.setFillerList(text.toStdString()); };
        vicios_ = rows::textField(d, corpo(box));
        box->corpo()->addWidget(vicios_);
        auto* cortar = button(box, "Cortar vícios de linguagem", "cortarVicios",
                              "Tira os vícios da lista e os \"ééé\" esticados");
        connect(cortar, &QAbstractButton::clicked, this, [this] { ed_.automatic().cutFillers(); });
        box->corpo()->addLayout(sound::buttonsLine({cortar}));
    }

    // The rhythm and the two sliders with their labels.
    void refresh() {
        rows::refresh({ritmo_, pausa_, folga_});
        sound::showText(pausa_->label(), qtext(sound::pauseLabel(ed_.minSilence())));
        sound::showText(folga_->label(), qtext(sound::padLabel(ed_.silencePad())));
    }

    Editor& ed_;
    rows::Row* ritmo_;
    rows::Row* pausa_;
    rows::Row* folga_;
    rows::Row* mostrar_;
    rows::Row* vicios_;
};

// --- "Som" ---

class SoundGroup : public sound::GroupColumn {
public:
    SoundGroup(Editor& ed, QWidget* parent) : GroupColumn("grupoSom", parent), ed_(ed) {
        buildVoice();
        buildSounds();
        buildMusic();
        connect(&ed, &Editor::projectChanged, this, [this] { refresh(); });
        // The voice rows leave the project to the editor's job; when a job
        // ends without changing it (a failure), they show the project again.
        connect(&ed, &Editor::busyChanged, this, [this] {
            if (!ed_.busy()) refresh();
        });
        refresh();
    }

private:
    void buildVoice() {
        Secao* box = this->box("voz");
        {
            rows::Switch d;
            d.label = "Melhorar a voz";
            d.tooltip = "Tira ruído e eco, dá presença e deixa o volume igual";
            d.name = "melhorarVoz";
            d.read = [this] { return ed_.project().voice.value_or(false); };
            d.write = [this](bool on) { ed_.recording().setVoice(on); };
            rows_.push_back(sound::wide(rows::toggle(d, corpo(box))));
            box->corpo()->addWidget(rows_.back());
        }
        QLabel* note = sound::noteLine("notaDaVoz", corpo(box));
        note->setText("Tira o ruído de fundo e o eco e deixa o volume igual. A 1ª vez leva um tempo por vídeo.");
        box->corpo()->addWidget(note);
        {
            rows::Picker<std::optional<VoiceEffect>> d;
            d.label = "Efeito de voz";
            d.tooltip = "Muda a sua voz no vídeo todo: grave, esquilo, robô, rádio, telefone, eco… A legenda continua "
                        "no lugar.";
            d.name = "efeitoDeVoz";
            d.choices.push_back({"Nenhum", std::nullopt});
            for (VoiceEffect effect : allCases<VoiceEffect>()) d.choices.push_back({qtext(name(effect)), effect});
            d.read = [this] { return ed_.project().voiceFX; };
            d.write = [this](const std::optional<VoiceEffect>& effect) { ed_.recording().setVoiceEffect(effect); };
            rows_.push_back(rows::picker(d, corpo(box)));
            box->corpo()->addWidget(rows_.back());
        }
    }

    void buildSounds() {
        Secao* box = this->box("sons");
        rows::Switch d;
        d.label = "Sons automáticos";
        d.tooltip = "Whoosh nos zooms e transições, pop quando entra texto, cena ou foto, ding nas palavras-chave";
        d.name = "sonsAutomaticos";
        d.read = [this] { return ed_.project().sfx.value_or(false); };
        d.write = [this](bool on) { ed_.editProject([on](Project& p) { p.sfx = stored::trueOrAbsent(on); }); };
        rows_.push_back(sound::wide(rows::toggle(d, corpo(box))));
        box->corpo()->addWidget(rows_.back());
        notaDosSons_ = sound::noteLine("notaDosSons", corpo(box));
        box->corpo()->addWidget(notaDosSons_);
    }

    // Writes into the music, when there is music at the moment of the write.
    void editMusic(const std::function<void(Music&)>& body) {
        if (!ed_.project().music) return;
        ed_.editProject([&](Project& p) {
            if (p.music) body(*p.music);
        });
    }

    void buildMusic() {
        Secao* box = this->box("musica");

        semMusica_ = new QWidget(corpo(box));
        auto* sem = new QVBoxLayout(semMusica_);
        sem->setContentsMargins(0, 0, 0, 0);
        auto* escolher = new BotaoDoPainel("Escolher música…", semMusica_);
        escolher->setObjectName("escolherMusica");
        escolher->setToolTip("Música de fundo que se repete e some no fim");
        connect(escolher, &QAbstractButton::clicked, this, [this] { ed_.files().addMusic(); });
        sem->addLayout(sound::buttonsLine({escolher}));
        box->corpo()->addWidget(semMusica_);

        comMusica_ = new QWidget(corpo(box));
        auto* com = new QVBoxLayout(comMusica_);
        com->setContentsMargins(0, 0, 0, 0);
        com->setSpacing(8);
        arquivo_ = new rows::LinhaCortada(comMusica_, 0, false);
        arquivo_->setObjectName("arquivoDaMusica");
        arquivo_->setFont(sistema(12));
        com->addWidget(arquivo_);
        {
            rows::Slider d;
            d.label = "Volume da música";
            d.name = "volumeDaMusica";
            d.minimum = 0, d.maximum = 1, d.step = 0.001;
            d.read = [this] { return ed_.project().music ? ed_.project().music->volume : 0.0; };
            d.write = [this](double v) { editMusic([v](Music& m) { m.volume = stored::always(v); }); };
            rows_.push_back(rows::slider(d, comMusica_));
            com->addWidget(rows_.back());
        }
        {
            rows::Stepper d;
            d.label = qtext(sound::musicStartLabel(std::nullopt));
            d.tooltip = "Pule o começo da música (ex.: comece no refrão); ao repetir, ela volta para este ponto";
            d.name = "comecoDaMusica";
            d.minimum = 0, d.maximum = 600;
            d.read = [this] {
                const auto& m = ed_.project().music;
                const double start = m ? m->start.value_or(0) : 0;
                return std::isfinite(start) ? int(std::lround(std::clamp(start, 0.0, 600.0))) : 0;
            };
            d.write = [this](int seconds) {
                editMusic([seconds](Music& m) { m.start = sound::storedMusicStart(seconds); });
            };
            comeco_ = sound::wide(rows::stepper(d, comMusica_));
            rows_.push_back(comeco_);
            com->addWidget(comeco_);
        }
        {
            rows::Switch d;
            d.label = "Subir nas pausas da fala";
            d.tooltip = "A música fica baixa enquanto você fala e sobe nos intervalos";
            d.name = "subirNasPausas";
            d.read = [this] {
                const auto& m = ed_.project().music;
                return !m || m->duck != false;
            };
            d.write = [this](bool on) { editMusic([on](Music& m) { m.duck = stored::absentOrFalse(on); }); };
            rows_.push_back(sound::wide(rows::toggle(d, comMusica_)));
            com->addWidget(rows_.back());
        }
        auto* zoom = new BotaoDoPainel("Zoom na batida", comMusica_);
        zoom->setObjectName("zoomNaBatida");
        zoom->setToolTip("Põe zooms curtinhos nas batidas da música");
        connect(zoom, &QAbstractButton::clicked, this, [this] { ed_.agent().beatZooms(); });
        auto* tirar = new BotaoDoPainel("Tirar música", comMusica_);
        tirar->setObjectName("tirarMusica");
        tirar->setDestrutivo(true);
        // One undo step of its own, recorded at once: the pause that follows
        // finds nothing new to commit.
        connect(tirar, &QAbstractButton::clicked, this, [this] {
            if (!ed_.project().music) return;
            ed_.change([](Project& p) { p.music.reset(); });
        });
        com->addLayout(sound::buttonsLine({zoom, tirar}));
        box->corpo()->addWidget(comMusica_);
    }

    void refresh() {
        const Project& p = ed_.project();
        rows::refresh(rows_);
        sound::showText(notaDosSons_, qtext(sound::soundsNote(p)));
        const bool music = p.music.has_value();
        semMusica_->setVisible(!music);
        comMusica_->setVisible(music);
        if (!music) return;
        arquivo_->setFull("Música: " + qtext(p.music->url.lastComponent()));
        sound::showText(comeco_->label(), qtext(sound::musicStartLabel(p.music->start)));
    }

    Editor& ed_;
    std::vector<rows::Row*> rows_;
    QLabel* notaDosSons_;
    QWidget* semMusica_;
    QWidget* comMusica_;
    rows::LinhaCortada* arquivo_;
    rows::Row* comeco_;
};

}  // namespace

QWidget* makeCutsGroup(Editor& ed, QWidget* parent) { return new CutsGroup(ed, parent); }
QWidget* makeSoundGroup(Editor& ed, QWidget* parent) { return new SoundGroup(ed, parent); }

}  // namespace tovik::ui
