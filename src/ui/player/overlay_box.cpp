/*
 * Binds the shared box behaviour to one overlay, including its turn. Size changes go straight to
 * the editor's overlay calls, while typed text is written into the project by id once the card
 * delivers it. Text editing starts from a double click or from a pending request, and both ways
 * meet in editText().
 */
#include "ui/player/overlay_box.h"
#include "editor/overlays.h"

#include "editor/editor.h"
#include "ui/kit/brand.h"

namespace tovik::ui {

OverlayBox::OverlayBox(Editor& ed, Overlay overlay, QWidget* layer)
    : CanvasBox(ed, layer, true), overlay_(std::move(overlay)) {
    setObjectName("caixaDoElemento");
    // Serves a request made while the box already exists; a new box is asked directly by the
    // layer.
    connect(&ed.overlays(), &Overlays::pendingEditChanged, this, &OverlayBox::openIfNew);
}

void OverlayBox::present(Overlay overlay, QRectF box) {
    overlay_ = std::move(overlay);
    place(box, overlay_.rotation.value_or(0));
}

void OverlayBox::openIfNew() {
    if (ed_.overlays().pendingEdit() != overlay_.id) return;
    // Cleared before the card opens, so the request is used up and a repeated call finds nothing
    // to do.
    ed_.overlays().setPendingEdit(std::nullopt);
    editText();
}

void OverlayBox::doubleClicked() {
    // Other kinds have no text to correct, so a double click on them does nothing.
    if (overlay_.kind == Overlay::Kind::text) editText();
}

void OverlayBox::editText() {
    Editor& ed = ed_;
    // The callbacks keep the id and look the overlay up when they run, because a pointer or index
    // could go stale while the card is open. If the overlay is gone by then, no text is written.
    const Uuid id = overlay_.id;
    // The text as typed, also unchanged or empty, as one undo step of its own.
    openEditor(
        QString::fromStdString(overlay_.text),
        [&ed, id](const QString& text) {
            ed.change([&](Project& p) {
                for (Overlay& o : p.overlays)
                    if (o.id == id) {
                        o.text = text.toStdString();
                        break;
                    }
            });
        },
        // Cancelling the typing a new text opened with takes the text away.
        [&ed, id](bool cancelled) { ed.overlays().endNewText(id, cancelled); });
}

std::optional<double> OverlayBox::startSize() const { return ed_.overlays().overlaySize(); }

void OverlayBox::resize(double base, double factor) { ed_.overlays().resizeOverlay(base, factor); }

QString OverlayBox::tip(Part part) const {
    switch (part) {
        case Part::resize:
            return "Puxe para aumentar ou diminuir";
        case Part::rotate:
            return "Arraste em volta para girar (perto de reto ou de lado, gruda)";
        case Part::body:
            return overlay_.kind == Overlay::Kind::text
                       ? "Arraste para mudar o lugar; duplo clique corrige o texto; a bolinha muda o tamanho"
                       : "Arraste para mudar o lugar; a bolinha muda o tamanho";
        case Part::none:
            break;
    }
    return {};
}

QColor OverlayBox::outline() const { return Marca::cor; }

}  // namespace tovik::ui
