// The quick guide and the "Visual", "Formato e enquadramento" and "Legendas"
// groups. Each group is a table of rows built once when it opens; the
// Editor's signals refresh the rows in place (values re-read with the
// controls' signals blocked, so showing a value never writes it).
#include "ui/properties/properties_groups.h"

#include "document/stored_form.h"
#include "editor/auto_edit.h"
#include "editor/editor.h"
#include "editor/templates.h"
#include "editor/timeline.h"
#include "ui/properties/properties_look_rows.h"
#include "ui/properties/properties_look_values.h"
#include "ui/properties/properties_naming.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/row_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovik::ui {

namespace {

// A group's rows in one column, refreshed together.
class LookGroupRows : public QWidget {
public:
    // The base makes the column and does no refresh of its own, because no row exists yet. Each
    // derived constructor adds its rows, connects the signals its values depend on and finishes
    // with a first refresh.
    LookGroupRows(Editor& ed, const char* name, QWidget* parent) : QWidget(parent), ed_(ed) {
        setObjectName(name);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(14, 4, 14, 10);
        column_->setSpacing(8);
    }

    // Public for whoever holds the group; the derived classes also call it after a write.
    void refresh() { rows::refresh(rows_); }

protected:
    // Layout and refresh list are filled together, so the order of the calls is the order on
    // screen. The row is returned for callers that need to reach it later.
    rows::Row* add(rows::Row* row) {
        column_->addWidget(row);
        rows_.push_back(row);
        return row;
    }

    // A reference the row lambdas use through this, so the editor must outlive the group.
    Editor& ed_;

private:
    QVBoxLayout* column_;
    std::vector<rows::Row*> rows_;
};

// --- "Visual" ---

class LookVisualRows : public LookGroupRows {
public:
    // The rows here depend on the saved look and on the template folder rather than on the
    // project, so this group listens to lookChanged and noticeChanged and not to projectChanged.
    LookVisualRows(Editor& ed, QWidget* parent) : LookGroupRows(ed, "grupoVisual", parent) {
        {
            rows::Picker<int> d;
            d.label = "Visual pronto";
            d.tooltip = "Aplica de uma vez o estilo da legenda, os zooms, os sons e a barra";
            d.name = "visualPronto";
            // Read once at construction; the list of looks stays fixed while the group lives.
            d.choices = look::visualChoices(Timeline::visuals());
            d.read = [] { return -1; };  // a menu of actions: it always reads "Escolher…"
            d.write = [this](int visual) {
                // The resting value -1 is not a look, so a negative choice applies nothing and
                // just resets the menu.
                if (visual >= 0) ed_.timeline().applyVisual(visual);
                // ready_ is assigned after this lambda is made, which works because the lambda
                // reads it through this when the user chooses, not when it is created.
                ready_->refresh();  // also when the look changed nothing
            };
            ready_ = add(rows::picker(d, this));
        }
        {
            lookrows::Note d;
            d.name = "resumoDosVisuais";
            const QString summary = look::looksSummary(Timeline::visuals());
            // The summary is computed once and copied into the lambda, so refreshes do not build
            // it again.
            d.text = [summary] { return summary; };
            add(lookrows::note(d, this));
        }
        {
            lookrows::Button d;
            d.label = "Usar nos próximos vídeos";
            d.tooltip = "Guarda legenda, fonte, cor, barra, logo, formato, fundo e sons para todo vídeo novo";
            d.name = "usarNosProximos";
            d.press = [this] { ed_.saveLook(true); };
            add(lookrows::button(d, this));
        }
        {
            lookrows::Button d;
            d.label = "Esquecer o visual padrão";
            d.tooltip = "Os vídeos novos voltam ao visual de fábrica";
            d.name = "esquecerVisual";
            // Offered while a look is saved. Saving or forgetting one is followed through
            // lookChanged, whose refresh shows or hides this row.
            d.shown = [this] { return ed_.look().has_value(); };
            d.press = [this] { ed_.saveLook(false); };
            add(lookrows::button(d, this));
        }
        {
            lookrows::ActionMenu d;
            d.label = "Aplicar modelo";
            d.tooltip = "Põe neste vídeo o visual, a música e os títulos, cenas, logo e sons de um modelo seu "
                        "(Ctrl+Z desfaz)";
            d.name = "aplicarModelo";
            // Reads a cached flag, so a refresh does not have to look at the folder; recheck()
            // keeps the flag current.
            d.shown = [this] { return hasTemplates_; };
            // A function rather than a fixed list as for the looks above, so the files can be
            // listed again whenever the menu asks.
            d.list = [] { return look::templateChoices(Templates::files()); };
            d.choose = [this](const std::string& file) { ed_.templates().applyTemplate(file); };
            add(lookrows::actionMenu(d, this));
        }
        {
            lookrows::Button d;
            d.label = "Salvar como modelo…";
            d.tooltip = "Guarda a estrutura deste vídeo (visual, música, tela final, títulos, cenas, logo e sons) "
                        "para repetir em outros";
            d.name = "salvarComoModelo";
            d.press = [this] { askTemplateName(ed_, this); };
            add(lookrows::button(d, this));
        }
        {
            lookrows::Note d;
            d.name = "notaModelo";
            d.text = [] {
                return QStringLiteral("Modelo: a mesma estrutura em outro vídeo. O que está na 1ª metade fica preso "
                                      "ao começo; o resto, ao fim (a chamada continua no fim).");
            };
            add(lookrows::note(d, this));
        }

        // A plain refresh is enough here, since a change of look does not touch the template
        // folder.
        connect(&ed, &Editor::lookChanged, this, [this] { refresh(); });
        // A template saved from this window ends in a notice.
        connect(&ed, &Editor::noticeChanged, this, [this] { recheck(); });
        // Sets the template flag and also does the group's first refresh.
        recheck();
    }

protected:
    // Templates added or removed outside the program show when the user
    // comes back to the window.
    void changeEvent(QEvent* event) override {
        // Qt sends ActivationChange both when the window gains and when it loses activation;
        // isActiveWindow() keeps the one where the user returns, so the folder is not read on
        // leaving.
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) recheck();
        QWidget::changeEvent(event);
    }

private:
    void recheck() {
        // The flag has to be set before the refresh, as the "Aplicar modelo" row decides from it
        // whether to show.
        hasTemplates_ = look::anyTemplate(Templates::templatesFolder());
        refresh();
    }

    rows::Row* ready_ = nullptr;
    bool hasTemplates_ = false;
};

// --- "Formato e enquadramento" ---

class LookFormatRows : public LookGroupRows {
public:
    // Several rows ask whether an option suits this video, and they all answer from flags_.
    // follow() recomputes it before each signal-driven refresh, so a switch and the note
    // explaining it judge by the same state.
    LookFormatRows(Editor& ed, QWidget* parent) : LookGroupRows(ed, "grupoFormato", parent) {
        {
            rows::Picker<Format> d;
            d.label = "Formato";
            d.tooltip = "9:16 para Reels, Shorts e TikTok; 1:1 e 4:5 para o feed; 16:9 para o YouTube";
            d.name = "formato";
            for (Format f : allCases<Format>()) d.choices.push_back({qtext(rawValue(f)), f});
            // A project without a stored format is shown as vertical.
            d.read = [this] { return ed_.project().format.value_or(Format::vertical); };
            d.write = [this](Format f) {
                ed_.editProject([f](Project& p) { p.format = stored::always(f); });
            };
            add(lookrows::segmented(d, this));
        }
        {
            rows::Switch d;
            d.label = "Vídeo inteiro com fundo desfocado";
            d.tooltip = "Em vez de cortar o vídeo para encher o quadro, mostra ele inteiro com uma cópia desfocada "
                        "nas sobras";
            d.name = "fundoDesfocado";
            // Disabled rather than hidden: the row keeps its place, and the note under it can
            // comment on the state.
            d.enabled = [this] { return look::blurUsable(ed_.project(), flags_); };
            d.read = [this] { return ed_.project().blur.value_or(false); };
            d.write = [this](bool on) {
                ed_.editProject([on](Project& p) { p.blur = stored::trueOrAbsent(on); });
                // Reads the switch back from the project, so it shows what is stored even if the
                // edit brought no change signal.
                refresh();
            };
            add(rows::toggle(d, this));
        }
        {
            lookrows::Note d;
            d.name = "notaFundo";
            d.text = [this] { return look::blurNote(ed_.project(), flags_); };
            add(lookrows::note(d, this));
        }
        {
            lookrows::Button d;
            d.label = "Seguir o rosto";
            d.tooltip = "Acha o rosto em cada trecho e centraliza o corte nele (quando o formato corta o vídeo)";
            d.name = "seguirRosto";
            d.press = [this] { ed_.automatic().followFaces(); };
            add(lookrows::button(d, this));
        }
        {
            lookrows::Button d;
            // Initial label for an empty clip list; the title function below takes over and
            // follows the project's clips at each refresh.
            d.label = look::zoomTitle({});
            d.tooltip = "Um trecho normal, o próximo um pouco mais perto: esconde o pulo dos cortes";
            d.name = "zoomAlternado";
            d.title = [this] { return look::zoomTitle(ed_.project().clips); };
            d.press = [this] { ed_.timeline().alternateZoom(); };
            add(lookrows::button(d, this));
        }
        {
            rows::Switch d;
            d.label = "Podcast de 2 pessoas";
            d.tooltip = "Vídeo deitado com duas pessoas lado a lado: a da esquerda vai para cima e a da direita "
                        "para baixo";
            d.name = "podcast";
            // The note below uses the negation of this same test, so it appears exactly when the
            // switch is disabled. Change both together.
            d.enabled = [this] { return look::podcastUsable(ed_.project(), flags_); };
            d.read = [this] { return ed_.project().podcast.value_or(false); };
            d.write = [this](bool on) {
                // Goes through the timeline instead of setting the project's field here; the
                // refresh then shows the result, whatever the timeline did with the request.
                ed_.timeline().setPodcast(on);
                refresh();
            };
            add(rows::toggle(d, this));
        }
        {
            lookrows::Note d;
            d.name = "notaPodcast";
            d.shown = [this] { return !look::podcastUsable(ed_.project(), flags_); };
            d.text = [] { return QStringLiteral("Podcast de 2 pessoas é para vídeo deitado (gravado na horizontal)."); };
            add(lookrows::note(d, this));
        }
        {
            rows::Picker<double> d;
            d.label = "Velocidade do vídeo";
            d.tooltip = "Muda a velocidade de todos os trechos de uma vez";
            d.name = "velocidadeDoVideo";
            d.choices = look::speedChoices();
            d.read = [this] { return look::sharedSpeed(ed_.project().clips); };
            d.write = [this](double speed) {
                // A choice that is not a positive speed is not applied. With all clips at 1.5,
                // choosing "Variada" sets nothing, and the refresh below reads 1.5 again.
                if (speed > 0) ed_.timeline().setSpeedAll(speed);
                refresh();  // "Variada" chosen over one shared speed goes back to it
            };
            add(rows::picker(d, this));
        }

        connect(&ed, &Editor::projectChanged, this, [this] { follow(); });
        // The video's size can change without a project edit, and the flags depend on both, so
        // each signal leads to the same recomputation.
        connect(&ed, &Editor::videoSizeChanged, this, [this] { follow(); });
        follow();
    }

private:
    // The flags follow the format (the frame's shape) and the video's size.
    void follow() {
        // Must precede the refresh: the rows' enabled, shown and text functions read flags_, and
        // the other order would show them one change behind.
        flags_ = videoFlags(ed_.project(), ed_.videoSize());
        refresh();
    }

    // Cached result for the current project and video size; follow() is the one place that writes
    // it.
    VideoFlags flags_;
};

// --- "Legendas" ---

class LookCaptionsRows : public LookGroupRows {
public:
    // Two rows: a note that depends on the project and a button that leads to the tab where
    // captions are edited. Nothing here writes to the project.
    LookCaptionsRows(Editor& ed, QWidget* parent) : LookGroupRows(ed, "grupoLegendas", parent) {
        {
            lookrows::Note d;
            d.name = "notaLegendas";
            d.text = [this] {
                const Project& p = ed_.project();
                // Without words there is no caption to describe, so the preset is not looked up
                // and the note gets none.
                if (p.words.empty()) return look::captionsNote(false, std::nullopt);
                return look::captionsNote(true, look::projectPreset(p));
            };
            add(lookrows::note(d, this));
        }
        {
            lookrows::Button d;
            d.label = "Abrir a aba Legendas";
            d.tooltip = "Estilos prontos, cores, tamanho e lugar da legenda (todas ou só uma)";
            d.name = "abrirAbaLegendas";
            d.press = [this] { ed_.setAba(Aba::legendas); };
            add(lookrows::button(d, this));
        }
        // The note depends on the words and the preset, both read from the project, so it has to
        // be rebuilt at each project change.
        connect(&ed, &Editor::projectChanged, this, [this] { refresh(); });
        refresh();
    }
};

// --- The quick guide ---

// The colour is a rule of the application's style sheet ("texto2" by its
// property, the main text colour by default): a sheet per label would make
// each parse and polish its own. The font comes before the text: the label
// lays its document out as the text is set and again at each font change.
QLabel* lookGuideLine(const QString& text, const QFont& font, const char* tone, QWidget* parent) {
    auto* label = new TextoQuebrado(parent);
    label->setFont(font);
    label->setTextFormat(Qt::RichText);  // our own text: "**" marks bold words
    label->setText(look::boldMarks(text));
    // A null tone leaves the default text colour; the guide's last line passes "texto2".
    if (tone) tom(label, tone);
    return label;
}

}  // namespace

// Builds fixed text with one button and needs nothing from the editor, hence the unnamed
// parameter. The guide does not hide or delete itself: pressing "Entendi" calls dismissed, and the
// owner decides what happens to the widget.
QWidget* makeQuickGuide(Editor&, std::function<void()> dismissed, QWidget* parent) {
    auto* guide = new QWidget(parent);
    guide->setObjectName("guiaRapido");
    auto* column = new QVBoxLayout(guide);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);
    // This title and the lines after it differ in font and tone alone, so they share one helper.
    column->addWidget(lookGuideLine("Como começar", sistema(15, QFont::DemiBold), nullptr, guide));
    for (const char* line :
         {"1. Clique em **Automático** (em cima, à direita) ou numa **edição pronta** (aba Modelos): corta as pausas, "
          "escreve a legenda e enquadra o rosto.",
          "2. Clique em qualquer bloco da timeline para mudar só ele: trecho, legenda, texto, zoom…",
          "3. As abas da esquerda põem texto, música, efeitos, transições e cenas. **Exportar** salva o vídeo "
          "pronto."})
        column->addWidget(lookGuideLine(QString::fromUtf8(line), sistema(12), nullptr, guide));
    column->addWidget(
        lookGuideLine("Passe o mouse em cima de qualquer botão para ver o que ele faz.", sistema(12), "texto2", guide));
    auto* ok = new BotaoDoPainel("Entendi", guide);
    ok->setObjectName("entendi");
    // The callback is moved into the connection, which lives as long as the button and the guide.
    // An empty callback is allowed, and the button then does nothing.
    QObject::connect(ok, &QAbstractButton::clicked, guide, [dismissed = std::move(dismissed)] {
        if (dismissed) dismissed();
    });
    // Created without a parent; addLayout() below hands it to the column. The stretch keeps the
    // button at the left.
    auto* line = new QHBoxLayout;
    line->addWidget(ok);
    line->addStretch(1);
    column->addLayout(line);
    return guide;
}

// The group classes stay private to this file; callers get a plain QWidget, owned by the parent
// they pass, and the group then keeps itself up to date through its own connections.
QWidget* makeVisualGroup(Editor& ed, QWidget* parent) { return new LookVisualRows(ed, parent); }
QWidget* makeFormatGroup(Editor& ed, QWidget* parent) { return new LookFormatRows(ed, parent); }
QWidget* makeCaptionsGroup(Editor& ed, QWidget* parent) { return new LookCaptionsRows(ed, parent); }

}  // namespace tovik::ui
