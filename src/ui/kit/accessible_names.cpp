#include "ui/kit/accessible_names.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace tovik::ui {

namespace {

constexpr const char* kDaDica = "nomeDaDica";  // the name this filter gave, from the tooltip

bool worked(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || (w->focusPolicy() & Qt::TabFocus);
}

// What the control shows as its own name: a button's title.
bool showsItsName(const QWidget* w) {
    auto* button = qobject_cast<const QAbstractButton*>(w);
    return button && !button->text().trimmed().isEmpty();
}

void nomear(QWidget* w) {
    // A name the screen set since is the screen's.
    const bool ours = !w->accessibleName().isEmpty() && w->property(kDaDica).toString() == w->accessibleName();
    if ((!w->accessibleName().isEmpty() && !ours) || !worked(w) || showsItsName(w)) return;
    // Tooltips may be rich text; a name is read, so it is plain.
    QString tip = QTextDocumentFragment::fromHtml(w->toolTip()).toPlainText().simplified();
    // A field with no tooltip says what it takes in its placeholder.
    if (tip.isEmpty()) {
        if (auto* line = qobject_cast<QLineEdit*>(w)) tip = line->placeholderText();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) tip = plain->placeholderText();
        else if (auto* rich = qobject_cast<QTextEdit*>(w)) tip = rich->placeholderText();
    }
    if (tip.isEmpty() && !ours) return;
    w->setAccessibleName(tip);
    w->setProperty(kDaDica, tip);
}

class Names : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A tooltip changed while the control is being made waits for its
        // polish, when the screen has given the names it gives.
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Polish ||
            (event->type() == QEvent::ToolTipChange && w->testAttribute(Qt::WA_WState_Polished)))
            nomear(w);
        return false;
    }
};

}  // namespace

void installAccessibleNames(QApplication& app) {
    static Names* names = nullptr;
    if (names) return;
    names = new Names(&app);
    app.installEventFilter(names);
}

}  // namespace tovik::ui
