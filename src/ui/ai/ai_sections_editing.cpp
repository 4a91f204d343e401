// The AI tab's caption AI, motion and director sections.
#include "ui/ai/ai_sections.h"

#include "editor/agent.h"
#include "editor/caption_editing.h"
#include "editor/editor.h"
#include "editor/motions.h"
#include "editor/timeline.h"
#include "ui/ai/ai_section_pieces.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tovik::ui {

namespace {

// Scans the words in order and stops at the first mark; an emphasis stored
// as false is no mark.
bool temMarcas(const Project& project) {
    // An emoji counts by being present, whatever it holds. A project with no words gives false.
    return std::any_of(project.words.begin(), project.words.end(),
                       [](const Word& w) { return w.emphasis.value_or(false) || w.emoji.has_value(); });
}

}  // namespace

// `refresh` uses `clearMarks_` unchecked, so it runs last, after the buttons exist. It is called
// once by hand because the signal only reports later changes.
CaptionAiSection::CaptionAiSection(Editor& editor, QWidget* parent) : QWidget(parent), ed_(editor) {
    setObjectName("secaoEdicao");
    QVBoxLayout* column = secao::coluna(this, "Edição");
    // Makes one AI button: adds it to the column, ties its click to an `Agent` method and records
    // it in `aiButtons_`, the list that `setAiAvailable` goes through. The references it captures
    // are used only during this constructor.
    auto ai = [&](const char* name, const QString& label, const QString& tip, void (Agent::*call)()) {
        BotaoDoPainel* b = secao::botao(column, name, label, tip);
        // The click handler outlives the constructor, so it holds a copy of the method pointer and
        // asks the editor for its agent at each click.
        connect(b, &QAbstractButton::clicked, this, [this, call] { (ed_.agent().*call)(); });
        aiButtons_.push_back(b);
    };
    ai("gancho", "Abrir com o gancho", "Copia a frase que mais prende para o começo do vídeo, seguida de um flash",
       &Agent::aiHook);
    ai("revisar", "Revisar legendas",
       "Corrige ortografia, acentos e pontuação da legenda, sem mudar o que você falou", &Agent::reviewCaptions);
    ai("palavrasChave", "Palavras-chave em destaque", "A palavra mais importante de cada frase fica na cor do destaque",
       &Agent::aiKeywords);
    ai("emojis", "Emojis na legenda", "Põe um emoji depois das frases marcantes", &Agent::aiEmojis);
    // Made without the `ai` helper, so it is not in `aiButtons_` and stays enabled when there is
    // no provider. It works through the timeline, not the agent.
    BotaoDoPainel* zoom = secao::botao(column, "zoomPalavras", "Zoom nas palavras-chave",
                                       "Um zoom rápido em cada palavra-chave (gere as palavras-chave antes)");
    connect(zoom, &QAbstractButton::clicked, this, [this] { ed_.timeline().keywordZooms(); });
    ai("titulo", "Título no começo", "A IA escreve um título curto e põe no topo nos primeiros segundos",
       &Agent::aiTitle);
    ai("chamada", "Chamada para ação no fim",
       "Ex.: \"Comenta ESTRATÉGIA que eu te mando o passo a passo\", nos últimos segundos", &Agent::aiCallToAction);
    clearMarks_ = secao::botao(column, "tirarMarcas", "Tirar destaques e emojis", "Volta a legenda ao normal");
    // This button also stays out of `aiButtons_`: removing marks needs no provider, and its
    // visibility is set by `refresh`.
    connect(clearMarks_, &QAbstractButton::clicked, this, [this] { ed_.captionEditing().clearMarks(); });
    secao::nota(column, "notaEdicao",
                "Gancho: a frase que mais prende vai para o começo. Revisar: ortografia, acentos e pontuação, sem "
                "mudar a fala. Palavras-chave: a mais importante de cada frase fica na cor do destaque.");
    connect(&ed_, &Editor::projectChanged, this, &CaptionAiSection::refresh);
    refresh();
}

void CaptionAiSection::setAiAvailable(bool available) {
    // Reaches only the buttons made through the `ai` helper; a button added to the column directly
    // is not switched here.
    for (QAbstractButton* b : aiButtons_) b->setEnabled(available);
}

// The button is hidden, not greyed, while no word has a mark; each project change decides it
// again.
void CaptionAiSection::refresh() { clearMarks_->setVisible(temMarcas(ed_.project())); }

// Shows nothing that depends on the project, so unlike the caption section it has no `refresh` and
// listens to no editor signal.
MotionsSection::MotionsSection(Editor& editor, QWidget* parent) : QWidget(parent), ed_(editor) {
    setObjectName("secaoMotions");
    QVBoxLayout* column = secao::coluna(this, "Explicativo (motions)");
    montar_ = secao::botao(column, "montarMotions", "Montar os motions pela fala",
                           "Precisa da legenda. A IA põe cartelas animadas (título, lista, passos, citação, número, "
                           "chamada), a legenda em 2 níveis e o zoom nas palavras fortes (Ctrl+Z desfaz)");
    connect(montar_, &QAbstractButton::clicked, this, [this] { ed_.motion().explain(); });
    secao::nota(column, "notaMotions",
                "Como os Reels de explicação: cartelas azul-marinho entre os trechos, listas que se montam enquanto "
                "você fala, a tela dividida com você numa janela embaixo e a legenda em 2 níveis. Cada motion fica "
                "editável na timeline.");
}

void MotionsSection::setAiAvailable(bool available) { montar_->setEnabled(available); }

// `intensity_` gets its value in the initialiser list because the loop below compares each choice
// with it to decide which segment starts checked.
DirectorSection::DirectorSection(Editor& editor, QWidget* parent)
    : QWidget(parent), ed_(editor), intensity_(Motions::startingIntensity()) {
    setObjectName("secaoDiretora");
    QVBoxLayout* column = secao::coluna(this, "Edição avançada");
    // The picker under its label, across the column: beside it, the three
    // segments had no room around their names.
    auto* row = new QVBoxLayout;
    row->setSpacing(4);
    auto* label = new QLabel("Intensidade", this);
    label->setFont(sistema(12));
    label->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
    auto* picker = new Segmentos(this);
    picker->setObjectName("intensidade");
    picker->setAccessibleName("Intensidade");
    picker->setToolTip("Quantas cenas por minuto: Sutil 3 a 4, Equilibrada 5 a 6, Máxima 8 a 9");
    for (const Motions::IntensityChoice& choice : Motions::intensities()) {
        QAbstractButton* segment = picker->adicionar(qtext(choice.name));
        // Checking a segment from code does not emit `clicked`, so this leaves `intensity_` as it
        // is.
        segment->setChecked(choice.value == intensity_);
        // `choice` is gone after the loop step, so the handler keeps its own copy of the value.
        // The press only stores it; nothing is planned until the button below is pressed.
        connect(segment, &QAbstractButton::clicked, this, [this, value = choice.value] { intensity_ = value; });
    }
    row->addWidget(label);
    row->addWidget(picker);
    column->addLayout(row);
    criar_ = secao::botao(column, "criarAvancada", "Criar edição avançada",
                          "Precisa da legenda. A IA planeja cenas, câmera e transições a partir da sua fala (Ctrl+Z "
                          "desfaz)");
    // Reads `intensity_` at the press, so the segment chosen last is the one used.
    connect(criar_, &QAbstractButton::clicked, this, [this] { ed_.motion().advanced(intensity_); });
    secao::nota(column, "notaDiretora",
                "A IA diretora põe cenas animadas (título, destaque, lista, número, comparação), nome e cargo, câmera, "
                "transições e palavras fortes, como no MERVEX. Melhor com o Claude.");
}

// Only the button is switched; the intensity can still be chosen without a provider and is kept
// for later.
void DirectorSection::setAiAvailable(bool available) { criar_->setEnabled(available); }

}  // namespace tovik::ui
