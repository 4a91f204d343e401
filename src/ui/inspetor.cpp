// The inspector's frame: the selection's first match, and the content built
// for it.
#include "ui/inspetor.h"

#include "editor/editor.h"
#include "ui/inspetor_items.h"
#include "ui/marca.h"
#include "ui/row_kit.h"

#include <QPainter>
#include <QVBoxLayout>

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
    key_ = key;
    built_ = true;
    // The old content may be what asked for this (its close button), so it
    // goes once its signal has returned.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    using What = InspectorKey::What;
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
        case What::overlay:
            section = makeOverlaySections(ed_, ed_.project().overlays[size_t(*ed_.selectedOverlay())], column);
            break;
        case What::clip: section = makeClipSections(ed_, ed_.project().clips[size_t(*ed_.selectedClip())], column); break;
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
