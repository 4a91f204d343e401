// The inspector's frame: the selection's first match, and the content built
// for it.
#include "ui/properties/properties.h"

#include "editor/editor.h"
#include "ui/properties/properties_clip_table.h"
#include "ui/properties/properties_items.h"
#include "ui/kit/brand.h"
#include "ui/kit/row_kit.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tovik::ui {

InspectorKey inspectorKey(const Editor& ed) {
    using What = InspectorKey::What;
    InspectorKey key;
    if (ed.caption()) {
        key.what = What::caption;
        key.caption = *ed.selectedCaption();
    } else if (!ed.also().empty()) {
        key.what = What::several;
    } else if (auto overlay = ed.selectedOverlay()) {
        const Overlay& o = ed.project().overlays[size_t(*overlay)];
        key.what = What::overlay;
        key.id = o.id;
        // The rows an overlay needs follow its kind, and a card's and a
        // motion's rows follow their kind and template too.
        key.shape[0] = int(o.kind);
        key.shape[1] = o.card ? int(*o.card) : -1;
        key.shape[2] = o.template_ ? int(*o.template_) : -1;
    } else if (auto clip = ed.selectedClip()) {
        key.what = What::clip;
        key.id = ed.project().clips[size_t(*clip)].id;
    }
    return key;
}

Inspector::Inspector(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
    setObjectName("inspetor");
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    connect(&ed, &Editor::selectionChanged, this, [this] { follow(); });
    connect(&ed, &Editor::alsoChanged, this, [this] { follow(); });
    connect(&ed, &Editor::selectedCaptionChanged, this, [this] { follow(); });
    connect(&ed, &Editor::projectChanged, this, [this] { follow(); });
    follow();
}

void Inspector::follow() {
    const InspectorKey key = inspectorKey(ed_);
    if (built_ && key == key_) return;  // the content updates itself
    const InspectorKey left = key_;
    key_ = key;
    built_ = true;
    using What = InspectorKey::What;
    const Project& p = ed_.project();
    const Overlay* overlay = key.what == What::overlay ? &p.overlays[size_t(*ed_.selectedOverlay())] : nullptr;
    const Clip* clip = key.what == What::clip ? &p.clips[size_t(*ed_.selectedClip())] : nullptr;
    Build build{key.what, {key.shape[0], key.shape[1], key.shape[2]}, overlay ? overlayBuild(*overlay) : 0};

    // The whole-video view is made anew; an item content of the same build
    // is taken over.
    QWidget* reused = nullptr;
    if (key.what != What::video) {
        if (content_ && build_ == build) {
            reused = content_;
            // A field being edited hands its text to the item it was showing.
            if (QWidget* focus = QApplication::focusWidget(); focus && content_->isAncestorOf(focus))
                focus->clearFocus();
        }
        for (auto it = kept_.begin(); !reused && it != kept_.end(); ++it)
            if (it->build == build) {
                reused = it->content;
                kept_.erase(it);
                break;
            }
    }
    // The old content may be what asked for this (its close button), so a
    // content that goes goes once its signal has returned.
    if (content_ && content_ != reused) {
        content_->hide();
        // A deleted item's content is not kept.
        const bool gone =
            (left.what == What::overlay && std::none_of(p.overlays.begin(), p.overlays.end(),
                                                        [&](const Overlay& o) { return o.id == left.id; })) ||
            (left.what == What::clip &&
             std::none_of(p.clips.begin(), p.clips.end(), [&](const Clip& c) { return c.id == left.id; }));
        if (build_.what == What::video || gone) {
            content_->deleteLater();
        } else {
            kept_.push_back({build_, content_});
            constexpr size_t kKept = 8;
            if (kept_.size() > kKept) {
                kept_.front().content->deleteLater();
                kept_.erase(kept_.begin());
            }
        }
    }
    build_ = build;
    if (reused) {
        if (overlay) retargetSections(reused, *overlay);
        if (clip) retargetSections(reused, *clip);
        static_cast<QScrollArea*>(reused)->verticalScrollBar()->setValue(0);
        table::refreshTables(reused);  // a hidden one catches up as it shows
        content_ = reused;
        content_->show();
        return;
    }
    if (key.what == What::video) {
        content_ = makeWholeVideoView(ed_, this);
    } else {
        // The item sections scroll in the panel's own column.
        auto* scroll = new rows::ScrollColumn("rolagemItem", "colunaItem", 10, this);
        QWidget* column = scroll->widget();
        QWidget* section = nullptr;
        switch (key.what) {
        case What::caption: section = makeCaptionSection(ed_, key.caption, column); break;
        case What::several: section = makeSeveralSection(ed_, column); break;
        case What::overlay: section = makeOverlaySections(ed_, *overlay, column); break;
        case What::clip: section = makeClipSections(ed_, *clip, column); break;
        case What::video: break;
        }
        scroll->column()->setContentsMargins(0, 0, 0, 14);
        scroll->column()->addWidget(section);
        scroll->column()->addStretch(1);
        content_ = scroll;
    }
    layout_->addWidget(content_);
}

void Inspector::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Marca::superficie);
}

}  // namespace tovik::ui
