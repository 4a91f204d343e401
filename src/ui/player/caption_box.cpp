/*
 * Binds the shared box behaviour to a caption: mouse actions become selection, text and size calls
 * on the editor, while the box keeps its own copy of the caption, renewed through present().
 */
#include "ui/player/caption_box.h"
#include "editor/caption_editing.h"

#include "editor/editor.h"

namespace tovik::ui {

CaptionBox::CaptionBox(Editor& ed, Caption caption, QWidget* layer)
    : CanvasBox(ed, layer, false), caption_(std::move(caption)) {
    setObjectName("caixaDaLegenda");
}

void CaptionBox::present(Caption caption, QRectF box) {
    caption_ = std::move(caption);
    place(box, 0);
}

// A caption is identified by the index of its first word; passing no overlay clears the item
// selection.
void CaptionBox::selectIt() { ed_.select(std::nullopt, caption_.words.first); }

void CaptionBox::clicked() { selectIt(); }

void CaptionBox::doubleClicked() {
    selectIt();
    Editor& ed = ed_;
    // The callback captures the editor rather than the box, so it does not depend on this box's
    // lifetime.
    openEditor(QString::fromStdString(caption_.text),
               [&ed](const QString& text) { ed.captionEditing().editCaption(text.toStdString()); });
}

void CaptionBox::beforeMove() {
    // Skips selecting again when this caption is already the selected one.
    if (ed_.selectedCaption() != caption_.words.first) selectIt();
}

std::optional<double> CaptionBox::startSize() const { return ed_.captionEditing().editedLook().style.size; }

void CaptionBox::resize(double base, double factor) { ed_.captionEditing().resizeCaption(base, factor); }

QString CaptionBox::tip(Part part) const {
    if (part == Part::resize) return "Puxe para aumentar ou diminuir a legenda";
    if (part != Part::body) return {};
    // The wording follows the scope, since a drag may move all captions or just this one.
    const QString where = ed_.captionEditing().captionScope() == CaptionScope::all
                              ? "Arraste para mudar o lugar de todas as legendas (aba Legendas › Só esta para "
                                "mexer só nesta)"
                              : "Arraste para mudar o lugar só desta legenda";
    return where + ". Duplo clique corrige o texto.";
}

QColor CaptionBox::outline() const {
    QColor white(Qt::white);
    white.setAlphaF(0.9f);
    return white;
}

}  // namespace tovik::ui
