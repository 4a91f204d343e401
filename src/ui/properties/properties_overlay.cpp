// The sections of one overlay: the header its kind opens with, the kind's
// own sections, then movement and time on screen where they apply.
#include "editor/editor.h"
#include "platform/defaults/defaults.h"
#include "ui/properties/properties_items.h"
#include "ui/properties/properties_rows.h"
#include "ui/properties/properties_text_table.h"

#include <QVBoxLayout>

namespace tovik::ui {

namespace {

// The narration settings the audio tab chooses, read when a text is narrated.
table::Narration narrationSettings(Editor& ed) {
    table::Narration how;
    if (const auto& defaults = ed.services().defaults) {
        if (auto voice = defaults->text("vozNarracao"); voice && !voice->empty()) how.voice = *voice;
        how.rate = float(defaults->number("velocidadeNarracao").value_or(0.5));
    }
    return how;
}

// The binding every row of the sections shares, kept for retargetSections.
class OverlaySectionsBinding : public QObject {
public:
    OverlaySectionsBinding(OverlayBinding binding, QObject* parent) : QObject(parent), binding(std::move(binding)) {
        setObjectName("ligacaoDoItem");
    }
    OverlayBinding binding;
};

}  // namespace

int overlayBuild(const Overlay& o) {
    const int sound = o.sound ? 1 : !o.text.empty() ? 2 : o.media ? 3 : 0;
    return int(table::hasMovement(o)) | int(isPicture(o.media)) << 1 | sound << 2;
}

void retargetSections(QWidget* sections, const Overlay& copy) {
    if (auto* hook = sections->findChild<QObject*>("ligacaoDoItem"))
        static_cast<OverlaySectionsBinding*>(hook)->binding.retarget(copy);
}

QWidget* makeOverlaySections(Editor& ed, const Overlay& copy, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("secoesDoItem");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const table::KindHeader& header = table::kindHeader(copy.kind);
    column->addWidget(itemHeader(ed, header.title, header.symbol, header.hint, box));

    const OverlayBinding overlay(ed, copy);
    new OverlaySectionsBinding(overlay, box);
    std::optional<table::Table> own;  // every kind sets it
    switch (copy.kind) {
    case Overlay::Kind::text: own = table::textTable(overlay, [&ed] { return narrationSettings(ed); }); break;
    case Overlay::Kind::shape: own = table::shapeTable(overlay); break;
    case Overlay::Kind::card: own = table::cardTable(overlay, copy.card.value_or(CardKind::title)); break;
    case Overlay::Kind::sound: own = table::soundTable(overlay); break;
    case Overlay::Kind::zoom: own = table::zoomTable(overlay); break;
    case Overlay::Kind::media: own = table::mediaTable(overlay); break;
    case Overlay::Kind::motion:
        own = table::motionTable(overlay, copy.template_.value_or(MotionTemplate::title));
        break;
    }
    column->addWidget(table::tableWidget(ed, std::move(*own), box));
    // Movement and time follow the playhead; the kind's own rows do not.
    table::Table timed;
    if (table::hasMovement(copy)) timed = table::movementTable(overlay);
    for (table::Section& s : table::timingTable(overlay)) timed.push_back(std::move(s));
    column->addWidget(table::tableWidget(ed, std::move(timed), box, true));
    column->addStretch(1);  // a short section stays at the top
    return box;
}

}  // namespace tovik::ui
