// The sections for one caption and for several items, as tables of the
// same kind as the clip's.
#include "ui/properties/properties_items.h"

#include "editor/caption_editing.h"
#include "editor/editor.h"
#include "editor/timeline.h"
#include "ui/properties/properties_caption_tables.h"
#include "ui/properties/properties_clip_table.h"
#include "ui/kit/text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tovik::ui {

namespace table {

// Walks the project's lists instead of the id set, so each result list keeps project order, not
// the order of selection. The pointers reach into the editor's project: use them at once and call
// again after an edit, as the closures below do.
Picked picked(const Editor& ed) {
    const std::set<Uuid> ids = ed.selectedIDs();
    const Project& p = ed.project();
    Picked out;
    // Counts every selected id, including one that matches neither an overlay nor a clip.
    out.ids = int(ids.size());
    for (const Overlay& o : p.overlays)
        if (ids.count(o.id)) out.overlays.push_back(&o);
    for (const Clip& c : p.clips)
        if (ids.count(c.id)) out.clips.push_back(&c);
    return out;
}

// The closures hold the editor by reference and look the selection up again on each call, so a
// table built once stays right while items are added or dropped. The editor must outlive the
// table.
Table severalTable(Editor& ed) {
    Section s{{}, "acoesDosItens", {}};
    Buttons same;
    same.shown = [&ed] {
        const Picked p = picked(ed);
        // Only overlays are tested: two texts and a clip still show the button, while two texts
        // and an overlay of another kind hide it.
        if (p.overlays.size() < 2) return false;
        for (const Overlay* o : p.overlays)
            if (o->kind != Overlay::Kind::text) return false;
        return true;
    };
    Button b;
    b.title = [] { return QString("Mesmo estilo em todos (do 1º)"); };
    b.name = "mesmoEstilo";
    b.tooltip = "Copia a aparência do 1º texto selecionado para os outros";
    b.press = [&ed] { ed.captionEditing().pasteStyle(false); };
    same.line.push_back(b);
    s.entries.push_back(same);

    Buttons remove;
    Button del;
    del.title = [&ed] {
        const Picked p = picked(ed);
        // Adds up the items found: two texts and one clip read "Apagar os 3".
        return QString("Apagar os %1").arg(p.overlays.size() + p.clips.size());
    };
    del.name = "apagarOs";
    del.tooltip = "Tira todos do vídeo (Delete)";
    del.destructive = true;
    del.press = [&ed] { ed.timeline().deleteSelection(); };
    remove.line.push_back(del);
    s.entries.push_back(remove);

    Buttons drop;
    Button off;
    off.title = [] { return QString("Tirar a seleção"); };
    off.name = "tirarSelecao";
    off.press = [&ed] { backToWholeVideo(ed); };
    drop.line.push_back(off);
    s.entries.push_back(drop);
    return {s};
}

// Takes the size of the id set directly, without looking the items up in the project.
QString severalTitle(const Editor& ed) { return QString("%1 itens selecionados").arg(ed.selectedIDs().size()); }

// The read, write and submit closures share one draft, which lives as long as any of them does.
// Typing goes into the draft, and the project changes only when submit or one of the buttons calls
// `editCaption`.
Table captionTable(Editor& ed, std::shared_ptr<CaptionDraft> draft) {
    Section s{{}, "textoDaLegenda", {}};
    rows::TextField field;
    field.placeholder = "Legenda";
    field.tooltip = "Escreva a legenda certa e aperte Enter";
    field.name = "legenda";
    // The draft loads the caption's text whenever another caption (or
    // other words) is selected, or its words are replaced elsewhere; typing
    // changes only the draft. A stale draft would put the old words back.
    field.read = [&ed, draft] {
        // The caption is compared with `loaded`, the text last taken from the project, and not
        // with what is typed. If "ola" was loaded and the user has typed "olá", the caption still
        // equals `loaded`, so a refresh keeps the typing. Comparing with `text` would overwrite it
        // on each refresh. With no caption the draft is returned as it is.
        if (const auto caption = ed.caption();
            caption && (caption->words != draft->words || qtext(caption->text) != draft->loaded)) {
            // Both texts are set together, so the next read finds no difference until the project
            // changes again.
            draft->text = draft->loaded = qtext(caption->text);
            draft->words = caption->words;
        }
        return draft->text;
    };
    field.write = [draft](const QString& text) { draft->text = text; };
    // Sends the draft, not the widget's content, so `write` must have stored the latest typing
    // before this runs.
    field.submit = [&ed, draft] { ed.captionEditing().editCaption(draft->text.toStdString()); };
    s.entries.push_back(field);

    Buttons edits;
    Button swap;
    swap.title = [] { return QString("Trocar texto"); };
    swap.name = "trocarTexto";
    swap.tooltip = "Troca a legenda por este texto (o mesmo que Enter)";
    // Copies the closure set above, so the button and Enter take the same path; it must be
    // assigned after `field.submit`.
    swap.press = field.submit;
    Button erase;
    erase.title = [] { return QString("Apagar legenda"); };
    erase.name = "apagarLegenda";
    erase.tooltip = "Tira esta legenda da tela (a fala continua no vídeo)";
    // Removal goes through the same editing call, with an empty text in place of the draft.
    erase.press = [&ed] { ed.captionEditing().editCaption(std::string()); };
    edits.line = {swap, erase};
    s.entries.push_back(edits);

    Buttons look;
    Button open;
    open.title = [] { return QString("Estilo, tamanho e lugar desta legenda"); };
    open.name = "estiloDestaLegenda";
    open.tooltip = "Abre a aba Legendas em \"Só esta legenda\"";
    open.press = [&ed] {
        // The scope is set before the tab changes, so the tab opens with this caption already as
        // its target.
        ed.captionEditing().setCaptionScope(CaptionScope::current);
        ed.setAba(Aba::legendas);
    };
    look.line.push_back(open);
    s.entries.push_back(look);
    return {s};
}

}  // namespace table

namespace {

// Stacks the header over the rows inside `box` and returns it. The caller creates the box, because
// the header needs it as parent before this runs.
QWidget* withHeader(Editor& ed, const char* name, QWidget* header, table::Table rows, QWidget* parent,
                    QWidget* box) {
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header->setParent(box);
    column->addWidget(header);
    column->addWidget(table::tableWidget(ed, std::move(rows), box));
    // Spare height goes below the rows, which keeps the header and table at the top.
    column->addStretch(1);
    (void)parent;
    return box;
}

}  // namespace

// The caption number is ignored: the rows follow whatever `ed.caption()` returns at each read.
QWidget* makeCaptionSection(Editor& ed, int, QWidget* parent) {
    auto* box = new QWidget(parent);
    QWidget* header = itemHeader(ed, "Legenda", "captions.bubble",
                                 "Corrija o texto desta tela de legenda. O tempo de cada palavra continua o mesmo.", box);
    // Each section gets its own empty draft, which the field's first read fills from the caption.
    return withHeader(ed, "secaoDaLegenda", header, table::captionTable(ed, std::make_shared<table::CaptionDraft>()),
                      parent, box);
}

QWidget* makeSeveralSection(Editor& ed, QWidget* parent) {
    auto* box = new QWidget(parent);
    // Shift+click adds or drops an item; the keys are the keyboard map's.
    QWidget* header = itemHeader(ed, table::severalTitle(ed), "square.on.square",
                                 "Shift+clique na timeline soma ou tira itens. Arraste um deles para mover todos; "
                                 "Ctrl+C copia todos e Ctrl+V cola no cursor.",
                                 box);
    // The header was given its text once, so the label inside it is looked up by object name to
    // keep the count current; if no such label is found, the title simply stays as built.
    if (auto* title = header->findChild<QLabel*>("tituloItem")) {
        // Both signals must have the same type to share this list. The label is the context
        // object, so the connections end when it is destroyed.
        for (auto signal : {&Editor::selectionChanged, &Editor::alsoChanged})
            QObject::connect(&ed, signal, title, [title, &ed] { title->setText(table::severalTitle(ed)); });
    }
    return withHeader(ed, "secaoDeVarios", header, table::severalTable(ed), parent, box);
}

}  // namespace tovik::ui
