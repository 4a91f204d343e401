#pragma once
// Pieces of the AI tab's sections: plain-text labels, a text field that
// grows with its lines and sends on Return, the rows of a (who, text) log,
// a check-up row and a Shorts cut row. Rows are made once and refilled in
// place. Every text they show from outside is plain text; a tooltip made
// of such text is escaped, since Qt reads a tooltip that looks like markup
// as rich text.
#include "document/checkup.h"
#include "editor/editor_types.h"
#include "ui/kit/growing_field.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace tovik::ui {

class BotaoDoPainel;
class BotaoIcone;

// The colours a label of the panel takes. They are rules of one style sheet
// on the panel's column (`folhaDoPainel`), chosen by a property, since a style
// sheet of each label's own costs a restyle per label. The same sheet
// draws the logs on the section's surface.
enum class Tom { texto, texto2, alerta, sucesso };
QString folhaDoPainel();
void pintar(QLabel* label, Tom tom);

// A wrapped label that shows `text` as it stands (never markup).
QLabel* textoSimples(const QString& text, double size, Tom tom, QWidget* parent, QFont::Weight weight = QFont::Normal);
// `text` without blanks and tabs at both ends, and also without line breaks
// there when `quebras`.
QString aparado(const QString& text, bool quebras);

// A (who, text) log, one paragraph per entry in order: "who:" in bold, then
// the text, selectable, all as text (never markup). One read-only document
// for the whole log, as tall as its paragraphs; a log that grows is
// appended to, any other change writes it again.
class LinhasDeConversa : public QTextEdit {
public:
    explicit LinhasDeConversa(QWidget* parent);
    void mostrar(const std::vector<ChatLine>& log);
    // The entries shown.
    std::size_t linhas() const { return mostrado_.size(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void acrescentar(const ChatLine& line);
    void ajustarAltura();
    std::vector<ChatLine> mostrado_;
};

// A check of the video's check-up: its title green with a tick or orange
// with a warning, and when it fails its tip and, when it qualifies, the
// "Resolver" button that calls `resolver`.
class LinhaDeChecagem : public QWidget {
public:
    LinhaDeChecagem(QWidget* parent, std::function<void()> resolver);
    // `ai`: an AI provider is available (the fixes that ask it need one).
    void mostrar(const Project::Check& check, bool ai);

private:
    QLabel* simbolo_;
    QLabel* titulo_;
    QLabel* dica_;
    BotaoDoPainel* resolver_;
};

// A suggested Shorts cut: the cut as a borderless button (its score, title,
// range and hook; its summary and reason as the tooltip) that `marcar`
// answers, and the icon button that `exportar` answers.
class LinhaDeCorte : public QWidget {
public:
    LinhaDeCorte(QWidget* parent, std::function<void()> marcar, std::function<void()> exportar);
    void mostrar(const AI::Cut& cut);

private:
    QAbstractButton* corte_;
    QLabel* nota_;
    QLabel* titulo_;
    QLabel* trecho_;
    QLabel* gancho_;
};

}  // namespace tovik::ui
