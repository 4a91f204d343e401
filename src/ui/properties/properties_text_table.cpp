// The overlay kinds' headers and the text overlay's rows: what each row
// shows, reads and writes, and the form each value is stored in.
#include "ui/properties/properties_text_table.h"

#include "compose/font_weights.h"
#include "compose/fonts.h"
#include "document/enum_table.h"
#include "document/stored_form.h"
#include "editor/caption_editing.h"
#include "editor/editor.h"
#include "editor/overlays.h"
#include "editor/recording.h"
#include "ui/captions/style_gallery.h"
#include "ui/properties/properties_rows.h"
#include "ui/properties/properties_rows_internal.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/growing_field.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/kit/text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>

namespace tovik::ui::table {

namespace {

// Found by position: entry n belongs to the kind at place n in kKinds, and nothing in the entry
// says which kind it is for. A new kind needs its entry at the same place in both arrays. The
// first entry is also the answer for a kind that is not listed.
constexpr KindHeader kHeaders[] = {
    {"Texto", "textformat", "Texto por cima do vídeo. Arraste na prévia para mudar o lugar."},
    {"Zoom", "plus.magnifyingglass",
     "Aproxima a imagem enquanto dura. Puxe a borda direita na timeline para durar mais."},
    {"Mídia por cima", "photo.on.rectangle", "Foto ou vídeo por cima, com a fala continuando."},
    {"Forma", "scribble.variable",
     "Círculo, seta ou linha que se desenha na tela. Arraste na prévia para mudar o lugar."},
    {"Cena animada", "rectangle.on.rectangle",
     "Cartão animado por cima da fala: título, destaque, lista, número, comparação ou nome e cargo."},
    {"Som", "speaker.wave.2", "Som neste ponto do vídeo: efeito, arquivo seu ou narração."},
    {"Motion", "sparkles.rectangle.stack",
     "Cartela animada por cima da fala, como nos Reels de explicação. Troque o modelo, os textos e as cores "
     "aqui."},
};

// The kinds in the order of their headers above.
constexpr Overlay::Kind kKinds[] = {Overlay::Kind::text,  Overlay::Kind::zoom, Overlay::Kind::media,
                                    Overlay::Kind::shape, Overlay::Kind::card, Overlay::Kind::sound,
                                    Overlay::Kind::motion};

// Used twice by the second colour: it is the value written when the gradient is switched on and
// the fallback of that colour's row.
constexpr const char* kGradient = "#FF4F6D";

// A text of the overlay in a field that grows with its lines; every
// keystroke reaches the project at once. With `altBreaks` a line breaks only
// on Alt+Enter (the text on screen); otherwise Enter breaks it.
class CampoDoTexto : public CampoCrescente {
public:
    CampoDoTexto(const OverlayBinding& b, const QString& placeholder, std::function<QString(const Overlay&)> read,
                 std::function<void(Overlay&, const QString&)> write, bool altBreaks, QWidget* parent)
        : CampoCrescente(placeholder, parent), b_(b), read_(std::move(read)), altBreaks_(altBreaks) {
        // Only this handler needs write, so it is moved into the lambda, while read_ stays a
        // member for mostrar. The text is taken before the edit starts, and the edit then works on
        // the overlay the binding hands it.
        connect(this, &QPlainTextEdit::textChanged, this, [this, write = std::move(write)] {
            const QString text = toPlainText();
            b_.edit([&](Overlay& o) { write(o, text); });
        });
    }
    // Brings the field in line with the overlay. After a keystroke the two normally agree already
    // and it returns at once; that matters because setPlainText would throw away the cursor
    // position and the undo history. The blocker stops textChanged, which would otherwise write
    // the text just read back to the project as a new edit.
    void mostrar() {
        const QString text = read_(b_.get());
        if (toPlainText() == text) return;
        const QSignalBlocker quiet(this);
        setPlainText(text);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Both Enter keys are dealt with here and never reach the base class. With altBreaks,
        // Alt+Enter inserts a line break and Enter with no Alt, Shift+Enter included, is
        // swallowed; without it, each of them inserts one. The inserted break raises textChanged,
        // so it is stored the same way as typed text.
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (!altBreaks_ || (event->modifiers() & Qt::AltModifier))) {
            insertPlainText("\n");
            return;
        }
        if (enter) return;  // a line breaks only on purpose
        CampoCrescente::keyPressEvent(event);
    }

private:
    OverlayBinding b_;
    std::function<QString(const Overlay&)> read_;
    bool altBreaks_;
};

}  // namespace

// A growing field under its label.
Own make::multiLine(const OverlayBinding& b, const char* name, const QString& label, const QString& tip,
                    std::function<QString(const Overlay&)> read, std::function<void(Overlay&, const QString&)> write,
                    bool altBreaks) {
    Own own;
    own.name = name;
    // Runs after multiLine has returned, so everything is captured by value, the binding included.
    // The field gets its own copies of read and write, which leaves this lambda's copies intact
    // for another call.
    own.make = [=](QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* caption = new TextoQuebrado(label, box);
        caption->setFont(sistema(12));
        column->addWidget(caption);
        auto* field = new CampoDoTexto(b, label, read, write, altBreaks, box);
        // The refresh below finds the field by this name and uses the result without a null check,
        // so the two strings must change together.
        field->setObjectName("campo");
        if (!tip.isEmpty()) field->setToolTip(tip);
        column->addWidget(field);
        return box;
    };
    own.refresh = [](QWidget* self) { self->findChild<CampoDoTexto*>("campo")->mostrar(); };
    return own;
}

// A one-line field over an optional text: empty stores none.
rows::TextField make::oneLine(const OverlayBinding& b, const char* name, const QString& label,
                              std::optional<std::string> Overlay::*field, const QString& placeholder) {
    rows::TextField f;
    f.label = label;
    f.name = name;
    f.placeholder = placeholder;
    // The member pointer picks which optional text of the overlay this row works on, so one
    // function serves each such field. Reading and writing go through the same pointer and cannot
    // end up on different fields.
    f.read = [b, field] { return qtext(textOf(b.get().*field)); };
    f.write = [b, field](const QString& text) { b.edit([&](Overlay& o) { o.*field = storedText(text.toStdString()); }); };
    return f;
}

namespace {

Own textField(const OverlayBinding& b) {
    // The field shows o.text as it is stored, so the stars around marked words can be seen and
    // typed here. This text is not optional: clearing the field stores an empty string. The final
    // true makes Enter alone do nothing and Alt+Enter break the line.
    return make::multiLine(
        b, "campoTexto", "Texto", "O que aparece na tela (ou duplo clique nele na prévia ou na timeline)",
        [](const Overlay& o) { return qtext(o.text); }, [](Overlay& o, const QString& t) { o.text = t.toStdString(); },
        true);
}

// Three icon buttons: left, centred (stored as none), right.
Own alignment(const OverlayBinding& b) {
    Own own;
    own.name = "alinhamento";
    own.make = [b](QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        box->setToolTip("Como as linhas se alinham quando o texto quebra em mais de uma (Alt+Enter no texto "
                        "quebra a linha)");
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        auto* label = new QLabel("Alinhamento", box);
        label->setFont(sistema(12));
        row->addWidget(label);
        row->addStretch(1);
        // The three arrays run in parallel, and their index is the number storedAlignment and
        // alignmentIndex work with: 0 left, 1 centre, 2 right. Changing the order here means
        // changing both functions.
        const char* symbols[] = {"text.alignleft", "text.aligncenter", "text.alignright"};
        const char* names[] = {"alinharEsquerda", "alinharCentro", "alinharDireita"};
        const char* texts[] = {"À esquerda", "No centro", "À direita"};
        for (int i = 0; i < 3; ++i) {
            auto* button = new BotaoIcone(symbols[i], texts[i], texts[i], box);
            button->setObjectName(names[i]);
            QObject::connect(button, &QAbstractButton::clicked, box,
                             [b, i] { b.edit([&](Overlay& o) { o.align = storedAlignment(i); }); });
            row->addWidget(button);
        }
        return box;
    };
    // Buttons are matched by position: findChildren gives them in the order they were created, so
    // button 0 is the left one. Another BotaoIcone added to this box before them would shift the
    // highlight.
    own.refresh = [b](QWidget* self) {
        const int chosen = alignmentIndex(b.get().align);
        const auto buttons = self->findChildren<BotaoIcone*>();
        for (int i = 0; i < int(buttons.size()); ++i) buttons[i]->setAtivo(i == chosen);
    };
    return own;
}

// The words of the text as capsules (the first 40), as many columns as fit;
// a click marks or unmarks one with stars.
Own markedWords(const OverlayBinding& b) {
    Own own;
    own.name = "palavrasEmDestaque";
    // Makes only the empty column. The capsules depend on the text, so refresh creates them, and
    // it relies on this layout being a QVBoxLayout.
    own.make = [](QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        return box;
    };
    own.refresh = [b](QWidget* self) {
        const Overlay o = b.get();
        std::vector<Overlay::MarkedWord> words = o.markedWords();
        // The cut takes words off the end, so a capsule's index is still its index in the full
        // list, which is what toggleMark gets. The accent row in textTable uses the same limit of
        // 40.
        if (words.size() > 40) words.resize(40);
        const QString accent = qtext(o.accentHex());
        // Rebuilt only when the words, their marks or the colour change.
        QStringList key{accent};
        for (const auto& w : words) key << (w.marked ? "*" : "") + qtext(w.word);
        // With accent #FFD400 and the words "bom" and a marked "dia", the key is "#FFD400 bom
        // *dia". Marking "bom" turns it into "#FFD400 *bom *dia", which differs and causes a
        // rebuild.
        const QString joined = key.join(' ');
        // A property that was never set reads as an empty string, so the key alone could not tell
        // a first run from an unchanged one. "feito" records that a build has happened.
        if (self->property("palavras").toString() == joined && self->property("feito").toBool()) return;
        self->setProperty("palavras", joined);
        self->setProperty("feito", true);
        auto* lines = static_cast<QVBoxLayout*>(self->layout());
        // takeAt hands over ownership, so the items must be deleted here. Deleting a widget's item
        // leaves the widget alive, which is why the chips are disposed of separately, and with
        // deleteLater: if the rebuild happens during a chip's own click, the button must outlive
        // its signal. Stretch items have no widget and are just deleted. For a line, the item is
        // the layout itself.
        while (QLayoutItem* item = lines->takeAt(0)) {
            if (QLayout* line = item->layout())
                while (QLayoutItem* chip = line->takeAt(0)) {
                    if (QWidget* w = chip->widget()) w->deleteLater();
                    delete chip;
                }
            delete item;
        }
        // Chips flow in lines as wide as their words, never cut: a long word
        // ("Promoção") takes the room it needs.
        constexpr int kLeast = 52, kGap = 4, kWidth = 236;  // the inspector's column inside a group
        // The fill is the secondary text colour at alpha 38 of 255, about 15 percent, so an
        // unmarked capsule stays fainter than a marked one, which is filled with the full accent
        // colour.
        const QString plainStyle = QString("QPushButton { color: %1; background: rgba(%2, %3, %4, 38); border: none; "
                                           "border-radius: 9px; padding: 3px 6px; }")
                                       .arg(Marca::texto.name())
                                       .arg(Marca::texto2.red())
                                       .arg(Marca::texto2.green())
                                       .arg(Marca::texto2.blue());
        const QString markedStyle =
            QString("QPushButton { color: black; background: %1; border: none; border-radius: 9px; padding: 3px 6px; }")
                .arg(accent);
        QHBoxLayout* line = nullptr;
        int used = 0;
        for (int i = 0; i < int(words.size()); ++i) {
            const bool marked = words[size_t(i)].marked;
            auto* word = new QPushButton(qtext(words[size_t(i)].word), self);
            word->setObjectName("palavra");
            word->setCheckable(true);
            word->setChecked(marked);
            word->setFont(sistema(11));
            word->setStyleSheet(marked ? markedStyle : plainStyle);
            // Applies the style sheet now, so that the size hint on the next line already counts
            // the font and the padding. Without it the chip could be measured in its unstyled form
            // and the line filling below would work with wrong widths.
            word->ensurePolished();
            const int wide = std::max(kLeast, word->sizeHint().width());
            word->setMinimumWidth(wide);
            word->setToolTip(marked ? "Tirar o destaque desta palavra" : "Destacar esta palavra");
            QObject::connect(word, &QAbstractButton::clicked, self,
                             [b, i] { b.edit([&](Overlay& o) { o.toggleMark(i); }); });
            // Widths of 100, 90 and 60 go like this: 100 opens a line, 100 + 4 + 90 = 194 still
            // fits in 236, and 194 + 4 + 60 = 258 does not, so the third chip opens a new line
            // with used back at 60. A chip wider than 236 gets a line to itself, since neither it
            // nor the next one passes the test.
            if (!line || used + kGap + wide > kWidth) {
                // The stretch closes the finished line and keeps its chips at the left at their
                // own widths. The last line gets its stretch after the loop.
                if (line) line->addStretch(1);
                line = new QHBoxLayout;
                line->setSpacing(kGap);
                lines->addLayout(line);
                used = wide;
            } else {
                used += kGap + wide;
            }
            line->addWidget(word);
        }
        if (line) line->addStretch(1);
    };
    return own;
}

// One tile of a style grid: the sample at two pixels per point on a grey
// rounded box, the name under it.
class StyleTile : public QAbstractButton {
public:
    // The name is kept as the button's text, which paintEvent reads back. A null sample is
    // allowed: the tile then shows only the grey box and the name.
    StyleTile(QImage sample, const QString& name, QWidget* parent) : QAbstractButton(parent), sample_(std::move(sample)) {
        setText(name);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The height is 62: the 46 box, a gap of 2 and 14 for the name. paintEvent repeats these
    // numbers (46 for the box, 48 as the top of the name), so they must change together. The small
    // minimum width lets two tiles share a narrow panel.
    QSize sizeHint() const override { return {100, 46 + 2 + 14}; }
    QSize minimumSizeHint() const override { return {10, 46 + 2 + 14}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 0, width(), 46);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0.32, 0.32, 0.32));
        p.drawRoundedRect(box, 6, 6);
        if (underMouse()) {
            p.setBrush(QColor(255, 255, 255, 20));
            p.drawRoundedRect(box, 6, 6);
        }
        if (!sample_.isNull()) {
            // The sample is fitted whole and centred, never cropped. On a tile 115 wide the inner
            // area is 107 by 30, so a 400 by 120 sample is drawn at 100 by 30, starting at x 7.5
            // and y 8.
            const QRectF inside = box.adjusted(4, 8, -4, -8);
            QSizeF size = QSizeF(sample_.size()) / 2.0;
            size.scale(inside.size(), Qt::KeepAspectRatio);
            const QRectF at(inside.center().x() - size.width() / 2, inside.center().y() - size.height() / 2,
                            size.width(), size.height());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(at, sample_);
        }
        p.setPen(Marca::texto2);
        p.setFont(sistema(10));
        p.drawText(QRectF(0, 48, width(), 14), Qt::AlignHCenter | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
    // paintEvent lightens the box while the pointer is over the tile, so both entering and leaving
    // have to ask for a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QImage sample_;
};

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(sistema(12, QFont::DemiBold));
    return label;
}

// Equal stretch on both columns keeps the tiles the same width, even when one name is longer. The
// grid has no parent, so the caller has to install it or add it to a layout.
QGridLayout* twoColumns() {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}

// The saved styles ("Meus estilos", newest first), "Guardar este estilo" and
// the 18 built-in looks ("Estilo pronto"). A tile's click gives its look to
// the text, one write.
Own textGallery(const OverlayBinding& b) {
    Own own;
    own.name = "galeriaDeTexto";
    // Builds the whole frame once, including the built-in looks, which refresh never touches. The
    // saved styles get only an empty grid here, and refresh fills it. The two object names in this
    // part are how refresh finds the block and its grid.
    own.make = [b](QWidget* parent) -> QWidget* {
        Editor& ed = b.editor();
        auto* box = new QWidget(parent);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);

        auto* mine = new QWidget(box);
        mine->setObjectName("meusEstilos");
        auto* mineColumn = new QVBoxLayout(mine);
        mineColumn->setContentsMargins(0, 0, 0, 0);
        mineColumn->setSpacing(6);
        mineColumn->addWidget(heading("Meus estilos", mine));
        auto* mineGrid = new QWidget(mine);
        mineGrid->setObjectName("gradeMeusEstilos");
        mineGrid->setLayout(twoColumns());
        mineColumn->addWidget(mineGrid);
        column->addWidget(mine);

        auto* save = new BotaoDoPainel("Guardar este estilo", box);
        save->setObjectName("guardarEstilo");
        save->setSimbolo("star");
        save->setToolTip("Guarda a aparência deste texto em Meus estilos, para usar em qualquer projeto");
        // Holds the editor by reference, as the delete menu further down does, so the editor must
        // outlive these widgets.
        QObject::connect(save, &QAbstractButton::clicked, box, [&ed] { ed.overlays().saveTextStyle(); });
        column->addWidget(save, 0, Qt::AlignLeft);

        column->addWidget(heading("Estilo pronto", box));
        auto* ready = twoColumns();
        const std::vector<QImage>& samples = textSamples();
        const std::vector<TextPreset>& looks = TextPreset::all();
        for (size_t i = 0; i < looks.size(); ++i) {
            // The samples may be fewer than the looks: a look without one still gets a working
            // tile, only without a picture.
            auto* tile = new StyleTile(i < samples.size() ? samples[i] : QImage(), qtext(looks[i].name), box);
            tile->setObjectName("estiloPronto");
            tile->setToolTip(plainTip(QString("Texto no estilo %1 (Ctrl+Z desfaz). Depois dá para mudar cada "
                                                    "detalhe aqui embaixo.")
                                                .arg(qtext(looks[i].name))));
            // The lambda keeps the index and looks the preset up again at the click, so the list
            // must keep its order while the tiles exist. The whole look is applied inside one
            // edit.
            QObject::connect(tile, &QAbstractButton::clicked, box, [b, i] {
                b.edit([&](Overlay& o) { TextPreset::all()[i].apply(o); });
            });
            // Fills row by row: tile 5 goes to row 2, column 1, counting from 0.
            ready->addWidget(tile, int(i) / 2, int(i) % 2);
        }
        column->addLayout(ready);
        return box;
    };
    own.refresh = [b](QWidget* self) {
        Editor& ed = b.editor();
        const std::vector<SavedTextStyle>& styles = ed.myStyles();
        auto* mine = self->findChild<QWidget*>("meusEstilos");
        // Set before the early return below, so the block's visibility follows the list on each
        // refresh, and the heading disappears together with the last saved style.
        mine->setVisible(!styles.empty());
        QStringList ids;
        for (const SavedTextStyle& s : styles) ids << qtext(s.id.text()) + qtext(s.name);
        // The key joins ids and names in list order, so adding, deleting, renaming or moving a
        // style rebuilds the grid. With no styles it is empty, the same as a property never set,
        // which is why "feito" is tested as well.
        const QString key = ids.join(',');
        if (mine->property("estilos").toString() == key && mine->property("feito").toBool()) return;
        mine->setProperty("estilos", key);
        mine->setProperty("feito", true);
        auto* holder = mine->findChild<QWidget*>("gradeMeusEstilos");
        auto* grid = static_cast<QGridLayout*>(holder->layout());
        while (QLayoutItem* item = grid->takeAt(0)) {
            // deleteLater because a rebuild may start from a tile's own click or menu, and that
            // tile must last until its handler has returned.
            if (QWidget* w = item->widget()) w->deleteLater();
            delete item;
        }
        for (size_t i = 0; i < styles.size(); ++i) {
            const SavedTextStyle style = styles[i];
            auto* tile = new StyleTile(savedStyleSample(style), qtext(style.name), holder);
            tile->setObjectName("meuEstilo");
            tile->setToolTip(plainTip(
                QString("O seu estilo \"%1\" (Ctrl+Z desfaz). Botão direito: apagar.").arg(qtext(style.name))));
            tile->setContextMenuPolicy(Qt::CustomContextMenu);
            // The look is copied into the lambda, and the id into the one below, so neither
            // depends on the editor's list, which can change while the tile is still on screen.
            QObject::connect(tile, &QAbstractButton::clicked, holder,
                             [b, look = style.look] { b.edit([&](Overlay& o) { o.takeStyle(look); }); });
            QObject::connect(tile, &QWidget::customContextMenuRequested, holder, [&ed, tile, id = style.id](QPoint at) {
                QMenu menu(tile);
                QAction* remove = menu.addAction("Apagar este estilo");
                // The position arrives in the tile's coordinates, while the menu wants screen
                // ones. Closing the menu without a choice returns null, which is not the remove
                // action, so nothing is deleted.
                if (menu.exec(tile->mapToGlobal(at)) == remove) ed.overlays().deleteTextStyle(id);
            });
            grid->addWidget(tile, int(i) / 2, int(i) % 2);
        }
    };
    return own;
}

}  // namespace

// The reference points into a static table and stays valid for the whole run. A kind missing from
// kKinds gets the text header instead of an error.
const KindHeader& kindHeader(Overlay::Kind kind) {
    for (size_t i = 0; i < std::size(kKinds); ++i)
        if (kKinds[i] == kind) return kHeaders[i];
    return kHeaders[0];
}

// Text and shape overlays qualify whatever their layout. Any other kind qualifies only while its
// layout is the window one, so the answer can change when the layout does.
bool hasMovement(const Overlay& o) {
    return o.kind == Overlay::Kind::text || o.kind == Overlay::Kind::shape || o.layout == MediaLayout::window;
}

// The kind's own sections come first, then "movimento" where it applies, and "tempo" last for
// every kind. A text gives 11 names: its nine, then those two. The nine must match the names and
// the order of the sections textTable builds.
std::vector<std::string> overlaySectionNames(const Overlay& o) {
    std::vector<std::string> names;
    switch (o.kind) {
    case Overlay::Kind::text:
        names = {"texto", "destaque", "fonte", "corEContorno", "sombra", "fundo", "posicaoEGiro", "animacao", "mais"};
        break;
    case Overlay::Kind::shape: names = {"forma"}; break;
    case Overlay::Kind::card: names = {"cena"}; break;
    case Overlay::Kind::zoom: names = {"zoom"}; break;
    case Overlay::Kind::sound: names = {"som"}; break;
    case Overlay::Kind::media: names = {"midia"}; break;
    case Overlay::Kind::motion: names = {"motion"}; break;
    }
    if (hasMovement(o)) names.push_back("movimento");
    names.push_back("tempo");
    return names;
}

// An absent value matches neither test and counts as centre, and so does a string that is neither
// "left" nor "right".
int alignmentIndex(const std::optional<std::string>& align) {
    if (align == "left") return 0;
    if (align == "right") return 2;
    return 1;
}

// The reverse of alignmentIndex for 0, 1 and 2. Centre is stored as none, so a text that was never
// aligned and one set back to centre are stored alike. Any other index also gives none.
std::optional<std::string> storedAlignment(int index) {
    if (index == 0) return "left";
    if (index == 2) return "right";
    return std::nullopt;
}

Table textTable(const OverlayBinding& b, std::function<Narration()> narration) {
    // What follows only describes rows; their lambdas run later. They copy the binding and read
    // the overlay afresh on each call, so no value is fixed at this point. Some hold the editor by
    // reference, so it must outlive the table.
    Editor& ed = b.editor();
    Table table;

    table.push_back(make::section({}, "texto", {textField(b), textGallery(b)}));
    {
        std::vector<Entry> destaque{markedWords(b)};
        rows::ColourWell accent;
        accent.label = "Cor do destaque";
        accent.name = "corDoDestaque";
        accent.fallback = "#FFD400";
        accent.read = [b]() -> std::optional<std::string> { return b.get().accentHex(); };
        accent.write = [b](const std::string& hex) { b.edit([&](Overlay& o) { o.accent = hex; }); };
        // The colour is offered only when one of the capsules is marked. The same first 40 words
        // are examined, so a mark on word 41 alone does not bring the row up.
        accent.shown = [b] {
            std::vector<Overlay::MarkedWord> words = b.get().markedWords();
            if (words.size() > 40) words.resize(40);
            return std::any_of(words.begin(), words.end(), [](const auto& w) { return w.marked; });
        };
        destaque.push_back(accent);
        destaque.push_back(
            Note{"Clique nas palavras que ganham outra cor (ou escreva entre *estrelas* no texto).", "dicaDestaque"});
        table.push_back(make::section("Palavras em destaque", "destaque", std::move(destaque)));
    }

    // --- Fonte ---
    std::vector<Entry> fonte;
    {
        rows::IndexPicker d;
        d.label = "Fonte";
        d.tooltip = "Fonte só deste texto; \"A do vídeo\" segue a fonte das legendas";
        d.name = "fonte";
        d.texts << "A do vídeo";
        const std::vector<std::string>& families = Composer::fonts();
        // The first family is left out of the list, and the empty case is tested because begin() +
        // 1 is not valid on an empty vector. Row 0 is "A do vídeo", so row n means offered[n - 1]:
        // with families A, B and C the rows are "A do vídeo", B, C, and a stored "C" reads as 2.
        // Reader and writer share one list, so their indices cannot drift apart.
        auto offered = std::make_shared<std::vector<std::string>>(
            families.empty() ? families.end() : families.begin() + 1, families.end());
        for (const std::string& family : *offered) d.texts << qtext(family);
        d.read = [b, offered] {
            const std::optional<std::string> font = b.get().font;
            if (!font) return 0;
            for (size_t i = 0; i < offered->size(); ++i)
                if ((*offered)[i] == *font) return int(i) + 1;
            return -1;  // a family not offered stays stored, no row chosen
        };
        d.write = [b, offered](int i) {
            // The upper bound is inclusive because of the extra row 0. An index of -1, which the
            // reader gives for a family not offered, is dropped here and leaves the stored font
            // alone.
            if (i < 0 || i > int(offered->size())) return;
            b.edit([&](Overlay& o) { o.font = i == 0 ? std::nullopt : std::optional((*offered)[size_t(i - 1)]); });
        };
        fonte.push_back(d);
    }
    {
        rows::Picker<int> d;
        d.label = "Espessura da letra";
        d.tooltip = "Letra fina, normal, negrito ou pesada (a fonte que não tem esse peso usa o mais perto)";
        d.name = "espessura";
        for (const auto& weight : Composer::weights) d.choices.push_back(rows::weightRow(weight));
        // The fallback here and the default given to stored::absentFrom must be the same number,
        // or a text with no stored weight would show one value and be saved by another. The
        // sliders that use stored::absentNear below pair their defaults in the same way.
        d.read = [b] { return b.get().weight.value_or(15); };
        d.write = [b](int w) { b.edit([&](Overlay& o) { o.weight = stored::absentFrom(w, 15); }); };
        fonte.push_back(rows::byIndex(std::move(d)));
    }
    fonte.push_back(make::number(
        b, "tamanho", "Tamanho", "Ou puxe a bolinha da caixa na prévia", 40, 180,
        [](const Overlay& o) { return o.size.value_or(96); },
        [](Overlay& o, double v) { o.size = stored::always(v); }));
    fonte.push_back(make::number(
        b, "espacoEntreLetras", rows::spacingLabel(), "Letras mais juntas à esquerda, mais separadas à direita",
        -0.05, 0.4, [](const Overlay& o) { return o.spacing.value_or(0); },
        [](Overlay& o, double v) { o.spacing = stored::absentNear(v, 0, 0.005); }));
    fonte.push_back(alignment(b));
    table.push_back(make::section("Fonte", "fonte", std::move(fonte)));

    // --- Cor e contorno ---
    std::vector<Entry> cor;
    cor.push_back(make::colour(b, "corDaLetra", "Cor da letra", &Overlay::color, "#FFFFFF"));
    // The switch has no field of its own: the gradient is on exactly when color2 has a value.
    // Turning it off drops that colour, so turning it on again starts from kGradient and not from
    // the colour chosen before.
    cor.push_back(make::flag(
        b, "gradiente", "Gradiente", "A letra muda de cor de cima para baixo: da cor da letra até a 2ª cor",
        [](const Overlay& o) { return o.color2.has_value(); },
        [](Overlay& o, bool on) { o.color2 = on ? std::optional<std::string>(kGradient) : std::nullopt; }));
    cor.push_back(make::colour(b, "segundaCor", "2ª cor (embaixo)", &Overlay::color2, kGradient,
                         [](const Overlay& o) { return o.color2.has_value(); }));
    cor.push_back(make::number(
        b, "contorno", "Espessura do contorno", "Borda em volta das letras; toda à esquerda, sem borda", 0, 14,
        [](const Overlay& o) { return o.outline.value_or(5); },
        [](Overlay& o, double v) { o.outline = stored::absentNear(v, 5, 0.01); }));
    // An absent outline counts as 5, the slider's fallback, so the colour still applies. Only a
    // stored thickness of 0 or less fails the condition.
    cor.push_back(make::colour(b, "corDoContorno", "Cor do contorno", &Overlay::outlineColor, "#000000",
                         [](const Overlay& o) { return !o.outline || *o.outline > 0; }));
    // Writes o.glow alone. The shadow's own settings stay stored while the glow is on and are
    // there again when it goes off.
    cor.push_back(make::flag(
        b, "neon", "Brilho neon", "Brilho em volta das letras, na cor do texto (no lugar da sombra)",
        [](const Overlay& o) { return o.glow.value_or(false); },
        [](Overlay& o, bool on) { o.glow = stored::trueOrAbsent(on); }));
    table.push_back(make::section("Cor e contorno", "corEContorno", std::move(cor)));

    // --- Sombra ---
    auto shadowOn = [](const Overlay& o) { return o.shadow.value_or(false); };
    std::vector<Entry> sombra;
    // shadowOn does two jobs: it is what the switch reads and the condition handed to the three
    // rows after it. Switching the shadow off changes only o.shadow, so its colour, blur and
    // distance are kept. The background section below does the same with boxOn.
    sombra.push_back(make::flag(b, "sombra", "Sombra", "Sombra embaixo das letras", shadowOn,
                          [](Overlay& o, bool on) { o.shadow = stored::trueOrAbsent(on); }));
    sombra.push_back(make::colour(b, "corDaSombra", "Cor da sombra", &Overlay::shadowColor, "#000000", shadowOn));
    sombra.push_back(make::number(
        b, "desfoque", "Desfoque", "Sombra dura à esquerda, espalhada à direita", 0, 40,
        [](const Overlay& o) { return o.shadowBlur.value_or(10); },
        [](Overlay& o, double v) { o.shadowBlur = stored::absentNear(v, 10, 0.05); }, shadowOn));
    sombra.push_back(make::number(
        b, "distancia", "Distância", "Quanto a sombra desce em relação à letra", 0, 40,
        [](const Overlay& o) { return o.shadowDistance.value_or(6); },
        [](Overlay& o, double v) { o.shadowDistance = stored::absentNear(v, 6, 0.05); }, shadowOn));
    table.push_back(make::section("Sombra", "sombra", std::move(sombra)));

    // --- Fundo ---
    auto boxOn = [](const Overlay& o) { return o.box.value_or(false); };
    std::vector<Entry> fundo;
    fundo.push_back(make::flag(b, "fundo", "Fundo atrás do texto", "Caixa atrás do texto, para ler em cima de imagem clara",
                         boxOn, [](Overlay& o, bool on) { o.box = stored::trueOrAbsent(on); }));
    fundo.push_back(make::colour(b, "corDoFundo", "Cor do fundo", &Overlay::boxColor, "#000000", boxOn));
    // The fallback depends on another field: with no stored opacity it is 1 when a box colour is
    // stored and 0.6 when none is. Picking a first colour can therefore move this slider. As there
    // is no single default to compare with, the writer uses stored::always and not
    // stored::absentNear.
    fundo.push_back(make::number(
        b, "opacidadeDoFundo", "Opacidade do fundo", "Fundo transparente à esquerda, inteiro à direita", 0.1, 1,
        [](const Overlay& o) { return o.boxOpacity.value_or(o.boxColor ? 1.0 : 0.6); },
        [](Overlay& o, double v) { o.boxOpacity = stored::always(v); }, boxOn));
    fundo.push_back(make::number(
        b, "cantosDoFundo", "Cantos do fundo", "Cantos retos à esquerda; à direita, redondo como uma pílula", 0, 80,
        [](const Overlay& o) { return o.boxRadius.value_or(18); },
        [](Overlay& o, double v) { o.boxRadius = stored::absentNear(v, 18, 0.5); }, boxOn));
    table.push_back(make::section("Fundo", "fundo", std::move(fundo)));

    // --- Posição e giro ---
    std::vector<Entry> lugar;
    // The height is a plain number in the overlay, so it needs no fallback; the sideways position
    // next to it is optional and reads 0.5 when absent.
    lugar.push_back(make::number(
        b, "altura", "Altura", "Mais para cima ou para baixo (ou arraste na prévia)", 0.05, 0.95,
        [](const Overlay& o) { return o.y; }, [](Overlay& o, double v) { o.y = stored::always(v); }));
    lugar.push_back(make::number(
        b, "esquerdaDireita", rows::sideLabel(), {}, 0.05, 0.95, [](const Overlay& o) { return o.x.value_or(0.5); },
        [](Overlay& o, double v) { o.x = stored::absentNear(v, 0.5, 0.01); }));
    lugar.push_back(make::shared("girar", &rotationSlider, b));
    table.push_back(make::section("Posição e giro", "posicaoEGiro", std::move(lugar)));

    // --- Animação ---
    std::vector<Entry> animacao;
    {
        // The picker's value is itself optional: "Pulo" stands for no stored animation, and the
        // other choices come from the enum, so a new case there appears here without a change.
        // While "Pulo" is chosen, the condition of the duration row below is false.
        rows::Picker<std::optional<TextAnimation>> d;
        d.label = "Entrada";
        d.tooltip = "Como o texto aparece";
        d.name = "entrada";
        d.choices.push_back({"Pulo", std::nullopt});
        for (TextAnimation a : allCases<TextAnimation>()) d.choices.push_back({qtext(name(a)), a});
        d.read = [b] { return b.get().animation; };
        d.write = [b](const std::optional<TextAnimation>& a) { b.edit([&](Overlay& o) { o.animation = a; }); };
        animacao.push_back(rows::byIndex(std::move(d)));
    }
    animacao.push_back(
        make::shared("duracaoDaEntrada", &inTimeSlider, b, [](const Overlay& o) { return o.animation.has_value(); }));
    animacao.push_back(make::shared("saida", &exitPicker, b));
    animacao.push_back(make::shared("enquantoAparece", &loopPicker, b));
    animacao.push_back(make::line({make::button("Ver a animação", "verAnimacao",
                                    "Toca o vídeo desde um pouco antes do texto aparecer",
                                    [&ed] { ed.overlays().playOverlay(); }, {}, "play.circle")}));
    table.push_back(make::section("Animação", "animacao", std::move(animacao)));

    // --- Mais ---
    std::vector<Entry> mais;
    mais.push_back(make::shared("opacidade", &opacitySlider, b));
    // The paste button's last lambda asks for a copied style each time it is called, so the answer
    // is not fixed when the table is built. The false means this text only; the button below
    // passes true to reach all of them.
    mais.push_back(make::line({
        make::button("Copiar estilo", "copiarEstilo", "Guarda a aparência deste texto para colar em outro",
               [&ed] { ed.captionEditing().copyStyle(); }),
        make::button("Colar estilo", "colarEstilo", "Deixa este texto igual ao estilo copiado",
               [&ed] { ed.captionEditing().pasteStyle(false); },
               [&ed] { return ed.captionEditing().hasCopiedStyle(); }),
    }));
    mais.push_back(make::line({make::button("Este estilo em todos os textos", "estiloEmTodos",
                                "Deixa todos os textos do vídeo com a aparência deste", [&ed] {
                                    // The copy has to come first, because pasting uses whatever
                                    // style was copied last. It also means this button replaces a
                                    // style the user had copied earlier.
                                    ed.captionEditing().copyStyle();
                                    ed.captionEditing().pasteStyle(true);
                                })}));
    mais.push_back(make::line({make::button(
        "Narrar este texto", "narrarTexto",
        "A voz do computador lê este texto em voz alta; o som entra junto com ele (a voz se escolhe na aba Áudio "
        "› Narração)",
        [b, narration] {
            // Everything is read at the click: the overlay as it is then, and the voice and rate
            // from the supplier. The supplier may be an empty function, and calling that would
            // throw, so a default Narration takes its place.
            const Overlay o = b.get();
            const Narration how = narration ? narration() : Narration{};
            Editor& editor = b.editor();
            // A moment cut out passes none: the narration goes to the playhead.
            const std::optional<double> at = editor.project().timelineTime(o.sourceStart, o.file);
            editor.recording().addNarration(o.plain().text, how.voice, how.rate, at);
        })}));
    mais.push_back(
        Note{"Ctrl+C copia este texto; Ctrl+V cola no cursor. Na prévia: arraste para mudar o lugar.", "dicaMais"});
    table.push_back(make::section("Mais", "mais", std::move(mais)));
    return table;
}

}  // namespace tovik::ui::table
