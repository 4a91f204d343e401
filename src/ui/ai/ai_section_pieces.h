#pragma once
// The pieces the AI tab's sections are made of: the section's column under
// its header, a panel button with its help tip, a note in the small caption
// font, and a label for text from outside (plain, selectable, no links).
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace tovik::ui {

class BotaoDoPainel;

namespace secao {

// The section's column; its header is the label named "cabecalho".
QVBoxLayout* coluna(QWidget* section, const QString& header);
// A panel button named `name`, at its own width, added to `column`.
BotaoDoPainel* botao(QVBoxLayout* column, const char* name, const QString& label, const QString& tip = {});
// A note under the rows: small caption font, secondary colour.
QLabel* nota(QVBoxLayout* column, const char* name, const QString& text);
// A label for text from outside: plain text only, selectable, never a link.
QLabel* textoDeFora(QWidget* parent, const char* name, const QFont& font, QColor colour);

}  // namespace secao
}  // namespace tovik::ui
