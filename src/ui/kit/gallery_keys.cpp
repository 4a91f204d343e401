/*
 * Turns the tile buttons directly inside a box into a single Tab stop, with arrow keys moving
 * between them. A Galeria lives as a child of the box and filters the events of the box and its
 * tiles. Changes in children, visibility, enabling or choice go through adiar to arrumar, which
 * picks the entry tile and rewrites the focus policies. An arrow, Home or End press goes through
 * mover to vizinho, which finds the target by its place on screen.
 */
#include "ui/kit/gallery_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace tovik::ui {

namespace {

// These two names are also written out as literals in gallery_tile.cpp; both sides must change
// together.
constexpr const char* kLadrilho = "ladrilho";
constexpr const char* kEscolhido = "escolhido";
constexpr const char* kPolitica = "politicaDoLadrilho";  // the focus policy the tile was made with

class Galeria : public QObject {
public:
    explicit Galeria(QWidget* box) : QObject(box), box_(box) {
        setObjectName("galeriaDeUmaParada");
        box->installEventFilter(this);
        arrumar();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == box_) {
            if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) adiar();
            return false;
        }
        switch (event->type()) {
        // Not deferred, so the policies already match the focused tile when the next Tab is
        // pressed.
        case QEvent::FocusIn: arrumar(); break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::EnabledChange: adiar(); break;
        case QEvent::DynamicPropertyChange:
            if (static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kEscolhido) adiar();
            break;
        // The cast holds because, besides the box handled above, the filter is installed only on
        // buttons from ladrilhos().
        case QEvent::KeyPress: return mover(static_cast<QAbstractButton*>(watched), *static_cast<QKeyEvent*>(event));
        default: break;
        }
        return false;
    }

private:
    // Both tests stop at the box: while the box itself is disabled, its tiles still count and the
    // entry tile is kept.
    bool usavel(const QAbstractButton* t) const { return !t->isHidden() && t->isEnabledTo(box_); }

    // The tiles come in child order, not screen order; vizinho sorts them itself.
    std::vector<QAbstractButton*> ladrilhos() const {
        std::vector<QAbstractButton*> found;
        for (QAbstractButton* t : box_->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            if (t->property(kLadrilho).toBool()) found.push_back(t);
        return found;
    }

    // ChildAdded arrives while the new button is still being constructed, before its "ladrilho"
    // property is set, so the work waits for the event loop. A burst of changes, such as one tile
    // losing the choice and another gaining it, ends in one arrumar.
    void adiar() {
        if (pendente_) return;
        pendente_ = true;
        QTimer::singleShot(0, this, [this] {
            pendente_ = false;
            arrumar();
        });
    }

    // The one tile Tab reaches keeps the policy it was made with; the others take none.
    void arrumar() {
        const std::vector<QAbstractButton*> all = ladrilhos();
        QAbstractButton* entrada = nullptr;
        QWidget* focused = QApplication::focusWidget();
        for (QAbstractButton* t : all)
            if (t == focused && usavel(t)) entrada = t;
        for (QAbstractButton* t : all)
            if (!entrada && usavel(t) && t->property(kEscolhido).toBool()) entrada = t;
        // The pointer clears itself when the tile is deleted; the parent test drops a tile moved
        // to another box.
        if (!entrada && entrada_ && entrada_->parentWidget() == box_ && usavel(entrada_)) entrada = entrada_;
        for (QAbstractButton* t : all)
            if (!entrada && usavel(t)) entrada = t;
        if (!entrada) return;  // none to reach: left as they are
        entrada_ = entrada;
        for (QAbstractButton* t : all) {
            // The saved policy also marks a tile as already taken in. Saving it again on a later
            // pass would store the NoFocus set below and lose the original.
            if (!t->property(kPolitica).isValid()) {
                t->setProperty(kPolitica, int(t->focusPolicy()));
                t->installEventFilter(this);
            }
            const auto policy = t == entrada ? Qt::FocusPolicy(t->property(kPolitica).toInt()) : Qt::NoFocus;
            if (t->focusPolicy() != policy) t->setFocusPolicy(policy);
        }
    }

    // The tile next to `from` in the arrow's direction: Left and Right go
    // through the tiles in reading order, Up and Down to the nearest row
    // above or below, at the closest column.
    QAbstractButton* vizinho(QAbstractButton* from, int key) const {
        std::vector<QAbstractButton*> all;
        // `from` stays in even if it has just become unusable, so that it can be found in the
        // sorted list.
        for (QAbstractButton* t : ladrilhos())
            if (usavel(t) || t == from) all.push_back(t);
        const auto before = [](const QWidget* a, const QWidget* b) {
            const int ay = a->geometry().center().y(), by = b->geometry().center().y();
            // Centres closer than half the smaller height share a row: with tiles 80 high, 30
            // apart is the same row, 50 is not.
            const bool sameRow = std::abs(ay - by) < std::min(a->height(), b->height()) / 2;
            return sameRow ? a->x() < b->x() : ay < by;
        };
        std::stable_sort(all.begin(), all.end(), before);
        const auto at = std::find(all.begin(), all.end(), from);
        if (at == all.end()) return nullptr;
        switch (key) {
        case Qt::Key_Left: return at == all.begin() ? nullptr : *(at - 1);
        case Qt::Key_Right: return at + 1 == all.end() ? nullptr : *(at + 1);
        case Qt::Key_Home: return all.front();
        case Qt::Key_End: return all.back();
        default: break;
        }
        const QPoint c = from->geometry().center();
        QAbstractButton* best = nullptr;
        long bestScore = std::numeric_limits<long>::max();
        for (QAbstractButton* t : all) {
            const QPoint o = t->geometry().center();
            const int dy = key == Qt::Key_Down ? o.y() - c.y() : c.y() - o.y();
            // Drops `from`'s own row and whatever lies on the other side, where dy is negative.
            if (dy < from->height() / 2) continue;
            // Row distance outweighs column distance: a tile 90 below and 300 aside scores 9000300
            // and beats one 180 straight below, at 18000000.
            const long score = long(dy) * 100000 + std::abs(o.x() - c.x());
            if (score < bestScore) bestScore = score, best = t;
        }
        return best;
    }

    bool mover(QAbstractButton* from, const QKeyEvent& key) {
        // The keypad modifier is not in the mask, so arrows on the numeric keypad work too.
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier)) return false;
        const int k = key.key();
        if (k != Qt::Key_Left && k != Qt::Key_Right && k != Qt::Key_Up && k != Qt::Key_Down && k != Qt::Key_Home &&
            k != Qt::Key_End)
            return false;
        QAbstractButton* to = vizinho(from, k);
        // At the gallery's edge the press stops there: the tile keeps the focus.
        if (!to || to == from) return true;
        entrada_ = to;
        to->setFocusPolicy(Qt::FocusPolicy(to->property(kPolitica).toInt()));
        // The Tab reason makes this count as a focus moved by the keyboard, which is what the ring
        // is shown for.
        to->setFocus(Qt::TabFocusReason);
        // The walk goes on past the first scroll area, so nested ones each bring the tile into
        // view.
        for (QWidget* w = to->parentWidget(); w; w = w->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) scroll->ensureWidgetVisible(to);
        arrumar();
        return true;
    }

    QWidget* box_;
    QPointer<QAbstractButton> entrada_;
    bool pendente_ = false;
};

}  // namespace

void galeriaDeUmaParada(QWidget* galeria) {
    // Each tile calls this for its parent, so repeats are normal. The helper is recognised by its
    // object name, which must match the one set in the constructor.
    if (!galeria || galeria->findChild<Galeria*>("galeriaDeUmaParada", Qt::FindDirectChildrenOnly)) return;
    new Galeria(galeria);
}

bool ladrilhoDeGaleria(const QWidget* widget) { return widget && widget->property(kLadrilho).toBool(); }

}  // namespace tovik::ui
