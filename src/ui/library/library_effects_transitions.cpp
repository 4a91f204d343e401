// The library's transitions section: the transition of one cut, chosen from
// the selection or the playhead, its length, and a gallery of symbol tiles.
//
// Built once. A change of the project, the selection or the playhead
// recomputes the cut and what it holds; only when that key changes are the
// header, the length and the tiles' marks brought up to date.
#include "ui/library/library_sections.h"

#include "document/look_groups.h"
#include "document/number_text.h"
#include "document/stored_form.h"
#include "editor/clip_copy_rules.h"
#include "editor/editor.h"
#include "editor/timeline.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/row_kit.h"
#include "ui/kit/text.h"
#include "ui/library/library.h"
#include "ui/library/library_effects_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovik::ui {

namespace {

// What the section shows of the cut.
struct CorteMostrado {
    // Index of the clip that begins at the cut, so 1 or more when set. Empty means there is no
    // cut, and the two fields below then stay empty as well.
    std::optional<int> index;
    std::optional<Transition> transition;
    // The length as the project stores it. Empty stands for the 0.4 s default, so an empty length
    // and a stored 0.4 count as different keys although both read the same in the header.
    std::optional<double> length;
    // follow() decides by this comparison whether to redraw, so whatever the section shows of the
    // cut has to be a field here.
    friend bool operator==(const CorteMostrado&, const CorteMostrado&) = default;
};

// The click handlers and the slider look the cut up again when they run instead of using
// shown_.index. An index kept from an earlier moment could point at another clip, or past the end
// of the list, after an edit.
class TransitionsSection : public rows::ScrollColumn {
public:
    TransitionsSection(Editor& ed, QWidget* parent)
        : rows::ScrollColumn("secaoTransicoes", "colunaTransicoes", 14, parent), ed_(ed) {
        // The hint and body_ take turns: follow() shows the hint while there is no cut and body_
        // while there is one.
        hint_ = galerias::dica("A transição fica entre dois trechos. Divida o vídeo (Ctrl+B) ou use o Automático "
                               "para ter cortes.",
                               widget());
        hint_->setObjectName("dicaTransicoes");
        column()->addWidget(hint_);

        body_ = new QWidget(widget());
        auto* body = new QVBoxLayout(body_);
        body->setContentsMargins(0, 0, 0, 0);
        body->setSpacing(14);
        column()->addWidget(body_);

        auto* header = new QWidget(body_);
        auto* line = new QHBoxLayout(header);
        line->setContentsMargins(0, 0, 0, 0);
        corte_ = galerias::titulo(header);
        corte_->setObjectName("corteDaTransicao");
        emTodos_ = new BotaoDoPainel("Em todos", header);
        emTodos_->setObjectName("transicaoEmTodos");
        emTodos_->setToolTip("Põe esta mesma transição em todos os cortes do vídeo");
        connect(emTodos_, &QAbstractButton::clicked, this, [this] {
            if (auto i = galerias::corteDaBiblioteca(ed_))
                ed_.timeline().applyToAll(ed_.project().clips[size_t(*i)].id, ClipCopy::transition);
        });
        line->addWidget(corte_);
        line->addStretch(1);
        line->addWidget(emTodos_);
        body->addWidget(header);

        rows::Slider length;
        length.label = "Duração";
        length.name = "duracaoDaTransicao";
        length.minimum = 0.2;
        length.maximum = 1.2;
        // The length row applies only to a transition that mixesClips accepts. With no cut, or a
        // cut without a transition, the answer is false.
        length.shown = [this] {
            auto clip = cutClip();
            return clip && clip->transition && mixesClips(*clip->transition);
        };
        length.read = [this] {
            auto clip = cutClip();
            return clip ? clip->transitionTime.value_or(0.4) : 0.4;
        };
        length.write = [this](double seconds) {
            auto i = galerias::corteDaBiblioteca(ed_);
            if (!i) return;
            // The 0.4 here is the same default that the read above and follow() fall back on for
            // an empty transitionTime. The three must change together, or the slider and the
            // header would disagree about a clip with no stored length.
            ed_.editProject([&](Project& p) { p.clips[size_t(*i)].transitionTime = stored::absentNear(seconds, 0.4, 0.01); });
        };
        duracao_ = rows::slider(std::move(length), body_);
        duracao_->setObjectName("linhaDuracao");
        body->addWidget(duracao_);

        nenhuma_ = new CartaoDeGaleria("Nenhuma", 1.3, new AmostraDeIcone("nosign", Marca::texto2));
        nenhuma_->setObjectName("semTransicao");
        connect(nenhuma_, &QAbstractButton::clicked, this, [this] { remove(); });
        body->addWidget(galerias::grade({nenhuma_}, Biblioteca::colunasTres, body_));

        for (const auto& group : transitionGroups()) {
            std::vector<QWidget*> tiles;
            for (Transition t : group.items) {
                auto* tile = new CartaoDeGaleria(qtext(name(t)), 1.3,
                                                 new AmostraDeIcone(std::string(galerias::iconeDaTransicao(t)), Marca::texto2));
                tile->setObjectName(QString("transicao_%1").arg(qtext(rawValue(t))));
                connect(tile, &QAbstractButton::clicked, this, [this, t] { apply(t); });
                // One flat list over all groups, so follow() can mark the chosen tile without
                // knowing which group holds it.
                tiles_.emplace_back(t, tile);
                tiles.push_back(tile);
            }
            body->addWidget(galerias::grupo(qtext(group.name), galerias::grade(tiles, Biblioteca::colunasTres, body_), body_));
        }
        column()->addStretch(1);

        connect(&ed, &Editor::projectChanged, this, [this] { follow(); });
        connect(&ed, &Editor::selectionChanged, this, [this] { follow(); });
        // The playhead can move many times a second during playback. The key comparison in
        // follow() keeps those calls from touching the widgets while the cut stays the same.
        connect(&ed, &Editor::timeChanged, this, [this] { follow(); });
        // The first call must be forced. In a project without cuts the fresh key equals the
        // default shown_, and follow() would return before setting which of the hint and body_ is
        // visible.
        follow(true);
    }

private:
    // Returns a copy of the clip, so the slider's functions can use it without holding a reference
    // into the project.
    std::optional<Clip> cutClip() const {
        auto i = galerias::corteDaBiblioteca(ed_);
        if (!i) return std::nullopt;
        return ed_.project().clips[size_t(*i)];
    }

    void follow(bool first = false) {
        CorteMostrado now;
        now.index = galerias::corteDaBiblioteca(ed_);
        if (now.index) {
            const Clip& clip = ed_.project().clips[size_t(*now.index)];
            now.transition = clip.transition;
            now.length = clip.transitionTime;
        }
        if (!first && now == shown_) return;  // the playhead moved within the same clip
        shown_ = now;
        hint_->setVisible(!now.index);
        body_->setVisible(bool(now.index));
        // The header and tiles keep their old contents while body_ is hidden. They are brought up
        // to date when a cut returns, because the index going from empty to a number changes the
        // key.
        if (!now.index) return;
        // The index counts from 0 and the text from 1, so the index itself is the number of the
        // clip before the cut: index 2 reads "trechos 2 e 3".
        corte_->setText(QString("Corte entre os trechos %1 e %2").arg(*now.index).arg(*now.index + 1));
        emTodos_->setVisible(bool(now.transition));
        duracao_->refresh();
        duracao_->label()->setText(
            QString("Duração %1 s").arg(qtext(decimal(now.length.value_or(0.4), 1))));
        nenhuma_->setEscolhido(!now.transition);
        // An empty transition equals no tile's value, so every tile is unmarked and only nenhuma_
        // stays chosen.
        for (auto& [t, tile] : tiles_) tile->setEscolhido(now.transition == t);
    }

    void apply(Transition t) {
        auto i = galerias::corteDaBiblioteca(ed_);
        if (!i) return;
        ed_.change([&](Project& p) { p.clips[size_t(*i)].transition = t; });
        // The seek comes after the change, so the cut's position is worked out from the project
        // that already holds the transition. The index still fits, since the change adds or
        // removes no clips.
        ed_.timeline().seekClamped(galerias::antesDoCorte(ed_.project(), *i));
        ed_.setNotice("Transição " + std::string(name(t)) + " no corte " + std::to_string(*i));
    }

    void remove() {
        auto i = galerias::corteDaBiblioteca(ed_);
        // Without a transition there is nothing to take away, so it returns before ed_.change and
        // makes no edit.
        if (!i || !ed_.project().clips[size_t(*i)].transition) return;
        // Only the transition is cleared. transitionTime stays in the clip, so a transition chosen
        // later for this cut starts with the same length.
        ed_.change([&](Project& p) { p.clips[size_t(*i)].transition.reset(); });
    }

    Editor& ed_;
    QLabel* hint_;
    QWidget* body_;
    QLabel* corte_;
    BotaoDoPainel* emTodos_;
    rows::Row* duracao_;
    CartaoDeGaleria* nenhuma_;
    std::vector<std::pair<Transition, CartaoDeGaleria*>> tiles_;
    CorteMostrado shown_;
};

}  // namespace

QWidget* makeTransitionsSection(Biblioteca& library, QWidget* parent) {
    return new TransitionsSection(library.ed(), parent);
}

}  // namespace tovik::ui
