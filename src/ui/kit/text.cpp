/*
 * Keeps text from being taken for markup. Labels are handled by an event filter on the
 * application, tooltips by escaping, and warning boxes by an explicit plain format.
 */
#include "ui/kit/text.h"

#include "document/unicode_text.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace tovik::ui {

namespace {

class PlainText : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Polish comes after construction and before the first showing, so a format chosen in
        // between is already set and only labels still on AutoText are changed.
        if (event->type() != QEvent::Polish) return false;
        auto* label = qobject_cast<QLabel*>(watched);
        // The tooltip's own label takes what `plainTip` made of a text.
        if (label && label->textFormat() == Qt::AutoText && !label->inherits("QTipLabel"))
            label->setTextFormat(Qt::PlainText);
        // The event is only observed; returning true would keep the label from being polished.
        return false;
    }
};

}  // namespace

void installPlainText(QApplication& app) {
    static PlainText* filter = nullptr;
    if (filter) return;
    filter = new PlainText(&app);
    app.installEventFilter(filter);
}

QString plainTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    // Escaping comes first, or the line breaks added next would be escaped too and appear as text.
    QString escaped = text.toHtmlEscaped();
    escaped.replace('\n', "<br>");
    // "<qt>" makes Qt read it as the markup it now is, entities and all.
    return "<qt>" + escaped + "</qt>";
}

QMessageBox* plainWarning(const QString& title, const std::string& text, QWidget* parent) {
    auto* box = new QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::NoButton, parent);
    // Set before the text, so the box never has to guess the format of what it receives.
    box->setTextFormat(Qt::PlainText);
    setPlainWarningText(box, text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    return box;
}

void setPlainWarningText(QMessageBox* box, const std::string& text) { box->setText(qtext(unicode::readable(text))); }

}  // namespace tovik::ui
