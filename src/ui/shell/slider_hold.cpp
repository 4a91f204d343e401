#include "ui/shell/slider_hold.h"

#include "editor/editor.h"
#include "ui/shell/editor_window.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>

#include <optional>

namespace tovik::ui {
namespace {

// The editor window a slider belongs to, also from a pop-up or a sheet of
// it: each is a window of its own whose parent lies in the editor window.
EditorWindow* editorWindowOf(QWidget* widget) {
    for (QWidget* top = widget->window(); top; top = top->parentWidget() ? top->parentWidget()->window() : nullptr)
        if (auto* window = qobject_cast<EditorWindow*>(top)) return window;
    return nullptr;
}

class SliderHold : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            // A press anywhere ends a hold whose release never came (the
            // window lost the pointer), so no step stays open behind the hand.
            if (window_ && watched != slider_.data() && watched->isWidgetType()) let();
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            auto* slider = qobject_cast<QAbstractSlider*>(watched);
            if (!slider || qobject_cast<QScrollBar*>(slider) || !slider->isEnabled()) return false;
            EditorWindow* window = editorWindowOf(slider);
            if (!window) return false;
            let();
            window_ = window;
            slider_ = slider;
            gesture_ = window->editor().beginGesture();
            return false;
        }
        if (!window_ || watched != slider_) return false;
        const bool cancelled = !window_->editor().inGesture(gesture_);
        if (event->type() == QEvent::MouseMove && cancelled) return true;  // Esc: the handle stays
        if (event->type() == QEvent::MouseButtonRelease) {
            // A cancelled drag lets go without writing; the handle then
            // shows the value again.
            if (cancelled) quiet_.emplace(slider_.data());
            // After the slider has taken this release and written its value.
            QMetaObject::invokeMethod(this, [this] { let(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void let() {
        const bool cancelled = quiet_.has_value();
        quiet_.reset();
        if (window_) {
            Editor& ed = window_->editor();
            ed.endGesture(gesture_);
            if (cancelled) ed.setProject(ed.projectRef());
        }
        window_ = nullptr;
        slider_ = nullptr;
    }
    QPointer<EditorWindow> window_;
    QPointer<QAbstractSlider> slider_;
    std::optional<QSignalBlocker> quiet_;
    int gesture_ = 0;
};

}  // namespace

void holdSlidersAsOneStep() {
    static SliderHold* hold = nullptr;
    if (hold) return;
    hold = new SliderHold(qApp);
    qApp->installEventFilter(hold);
}

}  // namespace tovik::ui
