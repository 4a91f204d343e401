#include "ui/kit/focus_ring.h"

#include "ui/kit/brand.h"
#include "ui/kit/gallery_keys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <map>
#include <vector>

namespace tovik::ui {

namespace {

// How far the ring stands out of its control, where there is room.
constexpr int kFolga = 3;
constexpr int kTraco = 2;

// The ring: a child of the control's window laid over it, so one painter
// serves every control; it takes no pointer and no focus.
class Anel : public QWidget {
public:
    explicit Anel(QWidget* window) : QWidget(window) {
        setObjectName("anelDeFoco");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    // Around `alvo`, inside what its parents show of it (a control at a
    // scroll area's edge keeps a whole ring, drawn just inside).
    void cercar(QWidget* alvo) {
        QWidget* janela = parentWidget();
        QRect visivel = janela->rect();
        for (QWidget* a = alvo->parentWidget(); a && a != janela; a = a->parentWidget())
            visivel &= QRect(a->mapTo(janela, QPoint(0, 0)), a->size());
        const QRect controle(alvo->mapTo(janela, QPoint(0, 0)), alvo->size());
        const QRect anel = controle.adjusted(-kFolga, -kFolga, kFolga, kFolga) & visivel;
        if (anel.width() < 2 * kTraco + 2 || anel.height() < 2 * kTraco + 2) {
            hide();
            return;
        }
        raio_ = std::min(8.0, std::min(anel.width(), anel.height()) / 2.0);
        setGeometry(anel);
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Marca::cor, kTraco));
        p.setBrush(Qt::NoBrush);
        const double meio = kTraco / 2.0;
        p.drawRoundedRect(QRectF(rect()).adjusted(meio, meio, -meio, -meio), raio_ - meio, raio_ - meio);
    }

private:
    double raio_ = 6;
};

// Which focus is the user's: Tab or Shift+Tab pressed, an arrow within a row
// of choices the walk reached, or a mnemonic, moves it. Qt also moves the
// focus with the Tab reason when the focused control hides or is disabled,
// and the program sets focus of its own: neither is the user's, so neither
// shows the ring nor lets the control take Space.
class FocusRing : public QObject {
public:
    using QObject::QObject;

    static FocusRing*& instance() {
        static FocusRing* ring = nullptr;
        return ring;
    }

    // The control the user walked to, while it has the focus.
    QWidget* walked() const { return alvo_ && alvo_ == QApplication::focusWidget() ? alvo_.data() : nullptr; }

    QWidget* ringed() const { return alvo_; }

    // `widget` takes the focus back once its window is active and it is
    // enabled again (greyed by the work a sheet's answer started).
    void adiar(QWidget* widget, bool anel) { volta_ = {widget, anel}; }

    // `widget` takes the focus as the user's: the ring stands around it,
    // also when its window takes the focus back later.
    void devolver(QWidget* widget) {
        seguir(widget);
        widget->setFocus(Qt::OtherFocusReason);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
            // Tab walks on out of a text box instead of typing a tab
            // character there, where the walk would be caught.
            if (auto* box = qobject_cast<QPlainTextEdit*>(watched)) box->setTabChangesFocus(true);
            else if (auto* rich = qobject_cast<QTextEdit*>(watched)) rich->setTabChangesFocus(true);
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The system hands a press to the window object first. Tab walks;
            // an arrow moves within a row of choices the walk reached.
            if (watched->isWindowType() && (walks(*key) || (arrow(*key) && walked()))) userKey_ = true;
            if (watched == alvo_.data()) return apertar(key);
            break;
        }
        case QEvent::EnabledChange:
        case QEvent::WindowActivate:
            if (volta_.controle && watched == (event->type() == QEvent::WindowActivate ? volta_.controle->window()
                                                                                      : volta_.controle.data()) &&
                volta_.controle->isEnabled()) {
                const Abridor volta = volta_;
                volta_ = {};
                if (volta.controle->window()->focusWidget() != volta.controle) devolverFoco(volta.controle, volta.anel);
            }
            break;
        case QEvent::KeyRelease:
            if (watched->isWindowType()) userKey_ = false;
            break;
        case QEvent::FocusIn: {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget || widget != QApplication::focusWidget()) break;
            // A drop-down's list or a menu passes: the control it opened
            // from keeps its ring for when it closes.
            if (inPopup(widget)) break;
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A sheet has no single-key shortcuts: the control that has its
            // focus works the keys (Space presses its button), so a focus
            // there that no click gave, its first control's included, shows.
            // A scrolling form that holds the focus is no control.
            const bool inSheet = qobject_cast<QDialog*>(widget->window()) && !qobject_cast<QScrollArea*>(widget) &&
                                 reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason;
            const bool walkedTo = (userKey_ && reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason &&
                                   reason != Qt::PopupFocusReason) ||
                                  reason == Qt::ShortcutFocusReason || inSheet;
            userKey_ = false;
            // Back from a popup or from another window, the same control
            // keeps its ring.
            if (walkedTo) seguir(widget);
            else if (widget != alvo_.data()) seguir(nullptr);
            break;
        }
        case QEvent::FocusOut: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Qt names the focus already going on; into a drop-down's list
            // it comes back.
            QWidget* next = QApplication::focusWidget();
            if (watched == alvo_.data() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                !(next && inPopup(next)))
                seguir(nullptr);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (alvo_) seguir(nullptr);
            break;
        case QEvent::Show:
        case QEvent::Hide:
            if (auto* dialog = qobject_cast<QDialog*>(watched)) lembrarOuDevolver(dialog, event->type() == QEvent::Show);
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
            if (alvo_ && std::find(cadeia_.begin(), cadeia_.end(), watched) != cadeia_.end()) recolocar();
            break;
        default: break;
        }
        return false;
    }

private:
    static bool walks(const QKeyEvent& key) {
        return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) &&
               !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }
    static bool arrow(const QKeyEvent& key) {
        return key.key() == Qt::Key_Left || key.key() == Qt::Key_Right || key.key() == Qt::Key_Up ||
               key.key() == Qt::Key_Down;
    }

    // Return and Enter press a focused button, as Space does; a dialog's
    // own default button keeps its Return.
    bool apertar(QKeyEvent* key) {
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        auto* button = qobject_cast<QAbstractButton*>(alvo_.data());
        if (!button || !button->isEnabled()) return false;
        if (auto* push = qobject_cast<QPushButton*>(button); push && (push->autoDefault() || push->isDefault()))
            return false;
        button->click();
        return true;
    }

    static bool inPopup(const QWidget* widget) {
        return widget->window()->windowType() == Qt::Popup || qobject_cast<const QMenu*>(widget->window());
    }

    void seguir(QWidget* widget) {
        const bool mostra = widget && !widget->isWindow() && !inPopup(widget);
        alvo_ = mostra ? widget : nullptr;
        cadeia_.clear();
        for (QWidget* w = alvo_; w && !w->isWindow(); w = w->parentWidget()) cadeia_.push_back(w);
        recolocar();
    }

    void recolocar() {
        if (!alvo_ || !alvo_->isVisible()) {
            if (anel_) anel_->hide();
            return;
        }
        if (!anel_ || anel_->parentWidget() != alvo_->window()) {
            delete anel_.data();
            anel_ = new Anel(alvo_->window());
        }
        anel_->cercar(alvo_);
    }

    // A sheet or question gives the focus back, when it goes, to the control
    // of the window under it that had the focus when it came (the button
    // that opened it), with the ring if that control had it.
    struct Abridor {
        QPointer<QWidget> controle;
        bool anel = false;
    };
    void lembrarOuDevolver(QDialog* dialog, bool shown) {
        if (shown) {
            QWidget* under = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
            // The control with the ring, else the one a sheet that just went
            // is giving the focus back to (a question's answer may open an
            // alert before that window takes it), else the window's focus;
            // the window itself holding the focus is no control to go back to.
            Abridor abridor;
            if (alvo_ && alvo_->window() == under) abridor = {alvo_, true};
            else if (volta_.controle && volta_.controle->window() == under) abridor = volta_;
            else if (under) abridor = {under->focusWidget(), false};
            if (abridor.controle && abridor.controle != under) abridores_[dialog] = abridor;
            return;
        }
        const auto it = abridores_.find(dialog);
        if (it == abridores_.end()) return;
        const Abridor abridor = it->second;
        abridores_.erase(it);
        devolverFoco(abridor.controle, abridor.anel);
        // A window under a modal sheet may not take a focus yet: it takes it
        // again when it is active.
        volta_ = abridor;
        // The window under a sheet the user was in takes the keys back, also
        // where no window manager hands them on (the sheet may already have
        // let go of them when it says it hides). Once the hiding is done: a
        // sheet's answer may open another in its place, which keeps them.
        const QWidget* active = QApplication::activeWindow();
        if (!abridor.controle || (active && active != dialog)) return;
        QTimer::singleShot(0, abridor.controle, [controle = abridor.controle] {
            QWidget* window = controle->window();
            const QWidget* modal = QApplication::activeModalWidget();
            const QWidget* now = QApplication::activeWindow();
            if (!controle->isVisible() || (modal && modal != window) || (now && now != window)) return;
            window->activateWindow();
        });
    }

    std::map<QObject*, Abridor> abridores_;
    Abridor volta_;  // takes the focus when its window is next active
    bool userKey_ = false;  // a press of the user's that moves the focus is on its way
    QPointer<QWidget> alvo_;
    std::vector<QObject*> cadeia_;  // the focused control and its parents below the window
    QPointer<Anel> anel_;
};

}  // namespace

void installFocusRing(QApplication& app) {
    if (FocusRing::instance()) return;
    FocusRing::instance() = new FocusRing(&app);
    app.installEventFilter(FocusRing::instance());
}

void devolverFoco(QWidget* widget, bool anel) {
    if (!widget || !widget->isVisible()) return;
    if (!widget->isEnabled()) {
        if (FocusRing::instance()) FocusRing::instance()->adiar(widget, anel);
        return;
    }
    if (anel && FocusRing::instance()) FocusRing::instance()->devolver(widget);
    else widget->setFocus(Qt::OtherFocusReason);
}

bool comAnel(const QWidget* widget) {
    return widget && FocusRing::instance() && FocusRing::instance()->ringed() == widget;
}

bool focoDoTeclado(const QWidget* widget) {
    const FocusRing* ring = FocusRing::instance();
    return ring && widget && ring->walked() == widget;
}

bool controleUsaTecla(const QWidget* widget, int key) {
    if (!focoDoTeclado(widget) || !widget->isEnabled()) return false;
    const auto among = [key](std::initializer_list<int> keys) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    const bool arrow = among({Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down});
    const bool press = among({Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter});
    const bool page = among({Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End});
    // One of a row of choices (the format's segments): the arrows choose the
    // next one, as in a group of radio buttons; in a gallery they move
    // between its tiles.
    if (ladrilhoDeGaleria(widget)) return press || arrow || among({Qt::Key_Home, Qt::Key_End});
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return press || (arrow && button->isCheckable() && button->autoExclusive());
    if (qobject_cast<const QComboBox*>(widget)) return press || page || among({Qt::Key_Up, Qt::Key_Down});
    if (qobject_cast<const QAbstractItemView*>(widget)) return press || arrow || page;
    if (qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return arrow || page;
    return false;
}

}  // namespace tovik::ui
