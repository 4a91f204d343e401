#include "ui/kit/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace tovik::ui {
namespace {

// The controls a notch would edit. Scroll bars are what the wheel is for.
bool guardedKind(const QObject* object) {
    if (qobject_cast<const QScrollBar*>(object)) return false;
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
           qobject_cast<const QAbstractSlider*>(object);
}

// The nearest scroll area whose viewport holds `widget`, in its window.
QAbstractScrollArea* areaAround(const QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget()))
            if (area->viewport() == up) return area;
    return nullptr;
}

// Hands the notch to the scroll areas around `control`, the nearest first,
// until one scrolls; an area already at its end passes it further out.
void scrollAround(QWidget* control, const QWheelEvent& wheel) {
    for (QAbstractScrollArea* area = areaAround(control); area; area = areaAround(area)) {
        QWidget* viewport = area->viewport();
        QWheelEvent copy(viewport->mapFromGlobal(wheel.globalPosition()), wheel.globalPosition(), wheel.pixelDelta(),
                         wheel.angleDelta(), wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(),
                         wheel.source());
        copy.setAccepted(false);
        QCoreApplication::sendEvent(viewport, &copy);
        if (copy.isAccepted()) return;
    }
}

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && guardedKind(watched)) {
            // A notch passing over a control must not hand it the focus that
            // would let the next notch edit it.
            auto* control = static_cast<QWidget*>(watched);
            if ((control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel || !guardedKind(watched)) return false;
        auto* control = static_cast<QWidget*>(watched);
        if (!wheelPassesOver(control)) return false;
        scrollAround(control, *static_cast<QWheelEvent*>(event));
        event->accept();
        return true;
    }
};

}  // namespace

bool wheelPassesOver(const QWidget* control) {
    return control && guardedKind(control) && areaAround(control);
}

void installWheelGuard(QApplication& app) {
    static WheelGuard* guard = nullptr;
    if (guard) return;
    guard = new WheelGuard(&app);
    app.installEventFilter(guard);
}

}  // namespace tovik::ui
