// The overlay kinds' headers and the text overlay's rows: what each row
// shows, reads and writes, and the form each value is stored in.
#include "ui/inspetor_text_table.h"

#include "compose/font_weights.h"
#include "compose/fonts.h"
#include "compose/sound_effects.h"
#include "document/enum_table.h"
#include "document/stored_form.h"
#include "editor/caption_editing.h"
#include "editor/editor.h"
#include "editor/overlays.h"
#include "editor/media_processing.h"
#include "editor/motions.h"
#include "editor/recording.h"
#include "editor/timeline.h"
#include "document/number_text.h"
#include "ui/ai_panel_pieces.h"
#include "ui/controls.h"
#include "ui/inspetor_rows.h"
#include "ui/look.h"
#include "ui/marca.h"
#include "ui/motion_thumb.h"
#include "ui/small_controls.h"
#include "ui/style_gallery.h"
#include "ui/text.h"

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

// kindHeader pairs this array with kKinds by index, so a kind added to one needs its entry at the
// same position in the other. The first entry also answers for a kind that kKinds does not list.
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

// Used twice for the second colour: the value stored when the gradient switch goes on, and the
// fallback of its colour well. Sharing one constant keeps the switch and the well in agreement.
constexpr const char* kGradient = "#FF4F6D";
// Shown in place of a stored colour that hexColour cannot read. It is also the default highlight
// of a project without a caption style, through defaultColour.
constexpr const char* kUnreadable = "#FFD400";

// --- Row makers over the binding ---

using Read = std::function<double(const Overlay&)>;
using Write = std::function<void(Overlay&, double)>;

// Builds a slider over one value of the overlay. The callbacks hold the binding by value and ask
// it for the overlay at every call, so the slider shows the current value rather than the one from
// when the table was built. lo and hi only describe the row; nothing here clamps what read returns
// or what is written.
Slider number(const OverlayBinding& b, const char* name, QString label, QString tip, double lo, double hi,
              Read read, Write write, std::function<bool(const Overlay&)> shown = {}) {
    Slider s;
    s.row.label = std::move(label);
    s.row.tooltip = std::move(tip);
    s.row.name = name;
    s.row.minimum = lo;
    s.row.maximum = hi;
    s.row.read = [b, read] { return read(b.get()); };
    // The inner change refers to write and v by reference, so b.edit has to run it before it
    // returns. Changes that are run later, as in prepared, capture their values by copy instead.
    s.row.write = [b, write](double v) { b.edit([&](Overlay& o) { write(o, v); }); };
    if (shown) s.row.shown = [b, shown] { return shown(b.get()); };
    return s;
}

// Same pattern as number for a yes or no value. It takes no visibility test; a caller that needs
// one sets shown on the result, as the media rows do.
rows::Switch flag(const OverlayBinding& b, const char* name, QString label, QString tip,
                  std::function<bool(const Overlay&)> read, std::function<void(Overlay&, bool)> write) {
    rows::Switch s;
    s.label = std::move(label);
    s.tooltip = std::move(tip);
    s.name = name;
    s.read = [b, read] { return read(b.get()); };
    s.write = [b, write](bool on) { b.edit([&](Overlay& o) { write(o, on); }); };
    return s;
}

// A colour field: an absent one shows `fallback`, an unreadable one the
// accent yellow (and stays stored until a pick); a pick is always stored.
rows::ColourWell colour(const OverlayBinding& b, const char* name, QString label,
                        std::optional<std::string> Overlay::*field, const char* fallback,
                        std::function<bool(const Overlay&)> shown = {}) {
    // The member pointer lets one maker serve color, color2, outlineColor, shadowColor and
    // boxColor. The captured field is applied to a fresh overlay at each read and inside the edit
    // at each write.
    rows::ColourWell c;
    c.label = std::move(label);
    c.name = name;
    c.fallback = fallback;
    c.read = [b, field]() -> std::optional<std::string> {
        const std::optional<std::string> stored = b.get().*field;
        // Only what is shown is replaced: the stored text stays in the overlay, because reading
        // makes no edit. An absent field is returned as absent, so the well uses its own fallback.
        if (stored && !rows::hexColour(*stored)) return std::string(kUnreadable);
        return stored;
    };
    c.write = [b, field](const std::string& hex) { b.edit([&](Overlay& o) { o.*field = hex; }); };
    if (shown) c.shown = [b, shown] { return shown(b.get()); };
    return c;
}

// The title is held as a function because Button asks for its text by calling it; here it returns
// the same text each time. Without an enabled test the member stays an empty function, and without
// a symbol it stays null.
Button button(QString title, const char* name, QString tip, std::function<void()> press,
              std::function<bool()> enabled = {}, const char* symbol = nullptr) {
    Button out;
    out.title = [title] { return title; };
    out.name = name;
    out.tooltip = std::move(tip);
    out.press = std::move(press);
    out.enabled = std::move(enabled);
    out.symbol = symbol;
    return out;
}

// Wraps buttons into one row. Callers finish the result themselves, for example by setting shown,
// or destructive on an entry by its index.
Buttons line(std::vector<Button> buttons) {
    Buttons l;
    l.line = std::move(buttons);
    return l;
}

// One of the shared overlay rows, refreshed with the table; `shown` hides
// it while it does not apply.
Own shared(const char* name, rows::Row* (*make)(const OverlayBinding&, QWidget*), const OverlayBinding& b,
           std::function<bool(const Overlay&)> shown = {}) {
    // make is a plain function pointer, so rotationSlider, exitPicker and the other shared makers
    // can be passed directly. The binding is copied into the closure and handed over when the
    // widget is built.
    Own own;
    own.name = name;
    own.make = [b, make](QWidget* parent) -> QWidget* { return make(b, parent); };
    if (shown) own.shown = [b, shown] { return shown(b.get()); };
    own.refresh = [](QWidget* self) {
        // A widget that is not a Row is left alone instead of being cast blindly, so a maker may
        // return something else and simply not be refreshed.
        if (auto* row = qobject_cast<rows::Row*>(self)) row->refresh();
    };
    return own;
}

// A text of the overlay in a field that grows with its lines; every
// keystroke reaches the project at once. With `altBreaks` a line breaks only
// on Alt+Enter (the text on screen); otherwise Enter breaks it.
class CampoDoTexto : public CampoCrescente {
public:
    // The field starts empty and is filled by mostrar on the first refresh. read is kept in the
    // object for that, while write lives in the textChanged connection, the only place that uses
    // it.
    CampoDoTexto(const OverlayBinding& b, const QString& placeholder, std::function<QString(const Overlay&)> read,
                 std::function<void(Overlay&, const QString&)> write, bool altBreaks, QWidget* parent)
        : CampoCrescente(placeholder, parent), b_(b), read_(std::move(read)), altBreaks_(altBreaks) {
        connect(this, &QPlainTextEdit::textChanged, this, [this, write = std::move(write)] {
            const QString text = toPlainText();
            b_.edit([&](Overlay& o) { write(o, text); });
        });
    }
    // Brings the project's text into the field. After a keystroke the project already holds what
    // was typed, so the early return leaves the field alone; setPlainText would send the cursor
    // back to the start and drop the undo history.
    void mostrar() {
        const QString text = read_(b_.get());
        if (toPlainText() == text) return;
        // Without the blocker setPlainText would emit textChanged, and showing a value would write
        // it back as a new edit.
        const QSignalBlocker quiet(this);
        setPlainText(text);
    }

protected:
    // Handles Return and the keypad's Enter alike. With altBreaks, Alt+Enter inserts a line break
    // and a plain Enter is swallowed; without it Enter breaks the line whatever the modifiers. The
    // inserted break emits textChanged, so it reaches the project like any other character.
    void keyPressEvent(QKeyEvent* event) override {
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

// A growing field under its label.
Own multiLine(const OverlayBinding& b, const char* name, const QString& label, const QString& tip,
              std::function<QString(const Overlay&)> read, std::function<void(Overlay&, const QString&)> write,
              bool altBreaks = false) {
    // The closure copies everything it needs, because the widget is made after this function has
    // returned. The label doubles as the field's placeholder.
    Own own;
    own.name = name;
    own.make = [=](QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* caption = new TextoQuebrado(label, box);
        caption->setFont(sistema(12));
        column->addWidget(caption);
        auto* field = new CampoDoTexto(b, label, read, write, altBreaks, box);
        field->setObjectName("campo");
        if (!tip.isEmpty()) field->setToolTip(tip);
        column->addWidget(field);
        return box;
    };
    // The field is found by the object name given in make and used without a check, so the two
    // names must change together.
    own.refresh = [](QWidget* self) { self->findChild<CampoDoTexto*>("campo")->mostrar(); };
    return own;
}

// The text on screen is the one field that passes altBreaks, so a stray Enter cannot add a line to
// it. An emptied field stores an empty text, since text is not optional here.
Own textField(const OverlayBinding& b) {
    return multiLine(
        b, "campoTexto", "Texto", "O que aparece na tela (ou duplo clique nele na prévia ou na timeline)",
        [](const Overlay& o) { return qtext(o.text); }, [](Overlay& o, const QString& t) { o.text = t.toStdString(); },
        true);
}

// A one-line field over an optional text: empty stores none.
rows::TextField oneLine(const OverlayBinding& b, const char* name, const QString& label,
                        std::optional<std::string> Overlay::*field, const QString& placeholder = {}) {
    // Taking the field as a member pointer lets kicker and sub share this maker. Reading goes
    // through textOf and writing through storedText, so an absent value shows as an empty field
    // and clearing the field makes it absent again.
    rows::TextField f;
    f.label = label;
    f.name = name;
    f.placeholder = placeholder;
    f.read = [b, field] { return qtext(textOf(b.get().*field)); };
    f.write = [b, field](const QString& text) { b.edit([&](Overlay& o) { o.*field = storedText(text.toStdString()); }); };
    return f;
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
        const char* symbols[] = {"text.alignleft", "text.aligncenter", "text.alignright"};
        const char* names[] = {"alinharEsquerda", "alinharCentro", "alinharDireita"};
        const char* texts[] = {"À esquerda", "No centro", "À direita"};
        for (int i = 0; i < 3; ++i) {
            auto* button = new BotaoIcone(symbols[i], texts[i], texts[i], box);
            button->setObjectName(names[i]);
            // The index is the one alignmentIndex returns: 0 left, 1 centre, 2 right. The click
            // only stores the value; the lit button changes when refresh runs.
            QObject::connect(button, &QAbstractButton::clicked, box,
                             [b, i] { b.edit([&](Overlay& o) { o.align = storedAlignment(i); }); });
            row->addWidget(button);
        }
        return box;
    };
    own.refresh = [b](QWidget* self) {
        const int chosen = alignmentIndex(b.get().align);
        // findChildren gives the buttons in the order make created them, so position i matches
        // index i. Another BotaoIcone placed in this box would shift that match.
        const auto buttons = self->findChildren<BotaoIcone*>();
        for (int i = 0; i < int(buttons.size()); ++i) buttons[i]->setAtivo(i == chosen);
    };
    return own;
}

// The words of the text as capsules (the first 40), as many columns as fit;
// a click marks or unmarks one with stars.
Own markedWords(const OverlayBinding& b) {
    // make builds only the empty grid; the capsules come from refresh, since they follow the text,
    // its stars and the highlight colour.
    Own own;
    own.name = "palavrasEmDestaque";
    own.make = [](QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(4);
        return box;
    };
    own.refresh = [b](QWidget* self) {
        const Overlay o = b.get();
        std::vector<Overlay::MarkedWord> words = o.markedWords();
        // Only the tail is cut, so capsule i is still word i of markedWords, which is the index
        // toggleMark receives on a click.
        if (words.size() > 40) words.resize(40);
        const QString accent = qtext(o.accentHex());
        // Rebuilt only when the words, their marks or the colour change.
        QStringList key{accent};
        // With the accent #FFD400 and the words isto, marked, and aqui, the key is "#FFD400 *isto
        // aqui". Marking aqui changes it to "#FFD400 *isto *aqui", which forces a rebuild.
        for (const auto& w : words) key << (w.marked ? "*" : "") + qtext(w.word);
        const QString joined = key.join(' ');
        // The key and the built flag live as properties on the widget itself, so each widget
        // remembers its own state and the closure holds none. Skipping the rebuild keeps focus and
        // hover on the existing buttons.
        if (self->property("palavras").toString() == joined && self->property("feito").toBool()) return;
        self->setProperty("palavras", joined);
        self->setProperty("feito", true);
        auto* grid = static_cast<QGridLayout*>(self->layout());
        // Empties the grid before refilling it. A click on a capsule can lead to this refresh, so
        // the buttons go with deleteLater, once their signal has returned; the layout items are
        // not in use and are deleted at once.
        while (QLayoutItem* item = grid->takeAt(0)) {
            if (QWidget* w = item->widget()) w->deleteLater();
            delete item;
        }
        constexpr int kColumn = 52, kGap = 4, kWidth = 236;  // the inspector's column inside a group
        // (236 + 4) / (52 + 4) is 240 / 56, so four columns. The extra gap in the sum allows for
        // the last column having none after it. Word 5 then lands in row 1, column 1; the max
        // keeps the divisions below away from zero if the widths change.
        const int columns = std::max(1, (kWidth + kGap) / (kColumn + kGap));
        const QString plainStyle = QString("QPushButton { color: %1; background: rgba(%2, %3, %4, 38); border: none; "
                                           "border-radius: 9px; padding: 3px 6px; }")
                                       .arg(Marca::texto.name())
                                       .arg(Marca::texto2.red())
                                       .arg(Marca::texto2.green())
                                       .arg(Marca::texto2.blue());
        const QString markedStyle =
            QString("QPushButton { color: black; background: %1; border: none; border-radius: 9px; padding: 3px 6px; }")
                .arg(accent);
        for (int i = 0; i < int(words.size()); ++i) {
            const bool marked = words[size_t(i)].marked;
            auto* word = new QPushButton(qtext(words[size_t(i)].word), self);
            word->setObjectName("palavra");
            word->setCheckable(true);
            word->setChecked(marked);
            word->setFont(sistema(11));
            word->setStyleSheet(marked ? markedStyle : plainStyle);
            word->setMinimumWidth(kColumn);
            word->setToolTip(marked ? "Tirar o destaque desta palavra" : "Destacar esta palavra");
            // The click toggles the button's own check mark as well, but the look comes from the
            // rebuild: toggleMark changes the stars, the key no longer matches, and the next
            // refresh makes the capsules anew.
            QObject::connect(word, &QAbstractButton::clicked, self,
                             [b, i] { b.edit([&](Overlay& o) { o.toggleMark(i); }); });
            grid->addWidget(word, i / columns, i % columns);
        }
        for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
    };
    return own;
}

// One tile of a style grid: the sample at two pixels per point on a grey
// rounded box, the name under it.
class StyleTile : public QAbstractButton {
public:
    // The name is kept as the button's text, which paintEvent reads back to draw it under the
    // sample.
    StyleTile(QImage sample, const QString& name, QWidget* parent) : QAbstractButton(parent), sample_(std::move(sample)) {
        setText(name);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // 46 for the box, 2 for the gap and 14 for the name make 62. paintEvent repeats these numbers,
    // with the name starting at 48, so they have to change together.
    QSize sizeHint() const override { return {100, 46 + 2 + 14}; }
    // The small minimum width lets the two grid columns shrink with the panel instead of forcing
    // it wider; the height does not give way.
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
            const QRectF inside = box.adjusted(4, 8, -4, -8);
            // Half the pixel size is the size in points, then scaled up or down to fit inside. In
            // a tile 100 wide the inside is 92x30: a sample of 400x120 pixels is 200x60 points and
            // becomes 92x27.6, starting at y 9.2.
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
    // paintEvent draws the lighter layer according to underMouse, so entering and leaving must ask
    // for a repaint.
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

// The grid is made without a parent. The caller has to install it with setLayout or addLayout,
// which is what gives it an owner.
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
    // make builds the fixed parts once: the holder for saved styles, the save button and the ready
    // looks. Only the saved styles change while the panel is open, so refresh deals with those
    // alone.
    Own own;
    own.name = "galeriaDeTexto";
    own.make = [b](QWidget* parent) -> QWidget* {
        // The closures below keep this reference, so the editor must outlive the widget.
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
        QObject::connect(save, &QAbstractButton::clicked, box, [&ed] { ed.overlays().saveTextStyle(); });
        column->addWidget(save, 0, Qt::AlignLeft);

        column->addWidget(heading("Estilo pronto", box));
        auto* ready = twoColumns();
        const std::vector<QImage>& samples = textSamples();
        const std::vector<TextPreset>& looks = TextPreset::all();
        for (size_t i = 0; i < looks.size(); ++i) {
            // Samples are matched to looks by index. A look beyond the end of the samples gets a
            // null image, and its tile shows just the grey box and the name.
            auto* tile = new StyleTile(i < samples.size() ? samples[i] : QImage(), qtext(looks[i].name), box);
            tile->setObjectName("estiloPronto");
            tile->setToolTip(rows::plainTip(QString("Texto no estilo %1 (Ctrl+Z desfaz). Depois dá para mudar cada "
                                                    "detalhe aqui embaixo.")
                                                .arg(qtext(looks[i].name))));
            // The index is captured rather than the preset, which is looked up again at the click.
            // The look is applied inside a single edit, so one undo takes back all of it.
            QObject::connect(tile, &QAbstractButton::clicked, box, [b, i] {
                b.edit([&](Overlay& o) { TextPreset::all()[i].apply(o); });
            });
            ready->addWidget(tile, int(i) / 2, int(i) % 2);
        }
        column->addLayout(ready);
        return box;
    };
    own.refresh = [b](QWidget* self) {
        Editor& ed = b.editor();
        const std::vector<SavedTextStyle>& styles = ed.myStyles();
        auto* mine = self->findChild<QWidget*>("meusEstilos");
        // With no saved style the whole block is hidden, heading included. This comes before the
        // early return below, so visibility is brought up to date on every refresh.
        mine->setVisible(!styles.empty());
        QStringList ids;
        // Ids and names in list order make the key, so adding, deleting, renaming or reordering a
        // style rebuilds the tiles.
        for (const SavedTextStyle& s : styles) ids << qtext(s.id.text()) + qtext(s.name);
        const QString key = ids.join(',');
        if (mine->property("estilos").toString() == key && mine->property("feito").toBool()) return;
        mine->setProperty("estilos", key);
        mine->setProperty("feito", true);
        auto* holder = mine->findChild<QWidget*>("gradeMeusEstilos");
        auto* grid = static_cast<QGridLayout*>(holder->layout());
        // Same clearing as for the word capsules: a tile's own menu can be what changed the list,
        // so the tile is only marked for deletion and goes after its handler has finished.
        while (QLayoutItem* item = grid->takeAt(0)) {
            if (QWidget* w = item->widget()) w->deleteLater();
            delete item;
        }
        for (size_t i = 0; i < styles.size(); ++i) {
            // A copy, because the closures and the tile live longer than this pass over the
            // editor's list, whose entries may move or go.
            const SavedTextStyle style = styles[i];
            auto* tile = new StyleTile(savedStyleSample(style), qtext(style.name), holder);
            tile->setObjectName("meuEstilo");
            tile->setToolTip(rows::plainTip(
                QString("O seu estilo \"%1\" (Ctrl+Z desfaz). Botão direito: apagar.").arg(qtext(style.name))));
            tile->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(tile, &QAbstractButton::clicked, holder,
                             [b, look = style.look] { b.edit([&](Overlay& o) { o.takeStyle(look); }); });
            QObject::connect(tile, &QWidget::customContextMenuRequested, holder, [&ed, tile, id = style.id](QPoint at) {
                QMenu menu(tile);
                QAction* remove = menu.addAction("Apagar este estilo");
                // exec waits until the menu closes and returns null when it is dismissed. Null
                // never equals remove, so only a real choice deletes the style.
                if (menu.exec(tile->mapToGlobal(at)) == remove) ed.overlays().deleteTextStyle(id);
            });
            grid->addWidget(tile, int(i) / 2, int(i) % 2);
        }
    };
    return own;
}

Section section(QString title, const char* name, std::vector<Entry> entries) {
    Section s;
    s.title = std::move(title);
    s.name = name;
    s.entries = std::move(entries);
    return s;
}

}  // namespace

// The search goes by position in kKinds. The result refers to a constant array, so callers may
// keep the reference.
const KindHeader& kindHeader(Overlay::Kind kind) {
    for (size_t i = 0; i < std::size(kKinds); ++i)
        if (kKinds[i] == kind) return kHeaders[i];
    return kHeaders[0];
}

// Text and shapes can move whatever their layout. Any other kind qualifies only with the window
// layout, so a media overlay at full screen, whose layout is absent, has no movement section.
bool hasMovement(const Overlay& o) {
    return o.kind == Overlay::Kind::text || o.kind == Overlay::Kind::shape || o.layout == MediaLayout::window;
}

// For a text the names are those of the sections textTable builds, in the same order, so the two
// lists have to be edited together. The movement section comes after the kind's own and timing
// goes last: a media window gives midia, movimento, tempo.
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

// Anything but left or right counts as centred, an absent value or an unknown word included. Such
// a word stays stored until a button is clicked.
int alignmentIndex(const std::optional<std::string>& align) {
    if (align == "left") return 0;
    if (align == "right") return 2;
    return 1;
}

// The reverse of alignmentIndex: 0 and 2 store a word, and every other index stores none, the form
// centred text has.
std::optional<std::string> storedAlignment(int index) {
    if (index == 0) return "left";
    if (index == 2) return "right";
    return std::nullopt;
}

// Builds all rows of the text overlay. Nothing is read for good here: each row copies the binding
// and asks it again when refreshed. The closures that reach other parts of the editor hold ed by
// reference, so the editor must outlive the table. narration may be an empty function.
Table textTable(const OverlayBinding& b, std::function<Narration()> narration) {
    Editor& ed = b.editor();
    Table table;

    table.push_back(section({}, "texto", {textField(b), textGallery(b)}));
    {
        std::vector<Entry> destaque{markedWords(b)};
        // Written out by hand because it reads accentHex, which yields a colour in every case, but
        // writes the accent field; colour() would read and write the same member.
        rows::ColourWell accent;
        accent.label = "Cor do destaque";
        accent.name = "corDoDestaque";
        accent.fallback = "#FFD400";
        accent.read = [b]() -> std::optional<std::string> { return b.get().accentHex(); };
        accent.write = [b](const std::string& hex) { b.edit([&](Overlay& o) { o.accent = hex; }); };
        accent.shown = [b] {
            std::vector<Overlay::MarkedWord> words = b.get().markedWords();
            // The same limit of 40 as the capsules, so the well appears only when a marked word
            // can be seen. If word 41 alone is marked, the well stays hidden.
            if (words.size() > 40) words.resize(40);
            return std::any_of(words.begin(), words.end(), [](const auto& w) { return w.marked; });
        };
        destaque.push_back(accent);
        destaque.push_back(
            Note{"Clique nas palavras que ganham outra cor (ou escreva entre *estrelas* no texto).", "dicaDestaque"});
        table.push_back(section("Palavras em destaque", "destaque", std::move(destaque)));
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
        // The list without its first family, with an empty list guarded so begin() + 1 is not
        // taken past the end. It is shared, so read and write index the same copy after this
        // function has returned.
        auto offered = std::make_shared<std::vector<std::string>>(
            families.empty() ? families.end() : families.begin() + 1, families.end());
        for (const std::string& family : *offered) d.texts << qtext(family);
        // Row 0 stands for no font, so families start at row 1. With families A, B and C the
        // offered list is B and C: a stored C gives 2, and a stored A gives -1 because the first
        // family is left out.
        d.read = [b, offered] {
            const std::optional<std::string> font = b.get().font;
            if (!font) return 0;
            for (size_t i = 0; i < offered->size(); ++i)
                if ((*offered)[i] == *font) return int(i) + 1;
            return -1;  // a family not offered stays stored, no row chosen
        };
        d.write = [b, offered](int i) {
            // Ignores -1, the value for no row chosen. The upper bound includes the list's size
            // because row 0 is extra: with two offered families the valid rows are 0, 1 and 2.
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
        // An absent weight reads as 15, and the same 15 goes to stored::absentFrom in the write.
        // The two must change together, or an absent value would show as a weight other than the
        // one it stands for.
        d.read = [b] { return b.get().weight.value_or(15); };
        d.write = [b](int w) { b.edit([&](Overlay& o) { o.weight = stored::absentFrom(w, 15); }); };
        fonte.push_back(rows::byIndex(std::move(d)));
    }
    // Size has no single scale across kinds. For a text it runs from 40 to 180 with 96 when
    // absent; for a shape or a media window the same field is a factor around 1.
    fonte.push_back(number(
        b, "tamanho", "Tamanho", "Ou puxe a bolinha da caixa na prévia", 40, 180,
        [](const Overlay& o) { return o.size.value_or(96); },
        [](Overlay& o, double v) { o.size = stored::always(v); }));
    fonte.push_back(number(
        b, "espacoEntreLetras", rows::spacingLabel(), "Letras mais juntas à esquerda, mais separadas à direita",
        -0.05, 0.4, [](const Overlay& o) { return o.spacing.value_or(0); },
        [](Overlay& o, double v) { o.spacing = stored::absentNear(v, 0, 0.005); }));
    fonte.push_back(alignment(b));
    table.push_back(section("Fonte", "fonte", std::move(fonte)));

    // --- Cor e contorno ---
    std::vector<Entry> cor;
    cor.push_back(colour(b, "corDaLetra", "Cor da letra", &Overlay::color, "#FFFFFF"));
    // The switch has no field of its own: the gradient is on while color2 holds a value. Switching
    // off erases the second colour, so switching on again starts from kGradient and not from an
    // earlier pick.
    cor.push_back(flag(
        b, "gradiente", "Gradiente", "A letra muda de cor de cima para baixo: da cor da letra até a 2ª cor",
        [](const Overlay& o) { return o.color2.has_value(); },
        [](Overlay& o, bool on) { o.color2 = on ? std::optional<std::string>(kGradient) : std::nullopt; }));
    cor.push_back(colour(b, "segundaCor", "2ª cor (embaixo)", &Overlay::color2, kGradient,
                         [](const Overlay& o) { return o.color2.has_value(); }));
    cor.push_back(number(
        b, "contorno", "Espessura do contorno", "Borda em volta das letras; toda à esquerda, sem borda", 0, 14,
        [](const Overlay& o) { return o.outline.value_or(5); },
        [](Overlay& o, double v) { o.outline = stored::absentNear(v, 5, 0.01); }));
    // An absent outline reads as 5 in the row above, so it counts as having one and the colour is
    // offered. Only a stored value of 0 or less hides this row.
    cor.push_back(colour(b, "corDoContorno", "Cor do contorno", &Overlay::outlineColor, "#000000",
                         [](const Overlay& o) { return !o.outline || *o.outline > 0; }));
    cor.push_back(flag(
        b, "neon", "Brilho neon", "Brilho em volta das letras, na cor do texto (no lugar da sombra)",
        [](const Overlay& o) { return o.glow.value_or(false); },
        [](Overlay& o, bool on) { o.glow = stored::trueOrAbsent(on); }));
    table.push_back(section("Cor e contorno", "corEContorno", std::move(cor)));

    // --- Sombra ---
    auto shadowOn = [](const Overlay& o) { return o.shadow.value_or(false); };
    // shadowOn is both what the switch reads and the visibility test of the three rows after it.
    // Switching off changes only o.shadow, so colour, blur and distance stay stored and come back
    // when it is switched on again.
    std::vector<Entry> sombra;
    sombra.push_back(flag(b, "sombra", "Sombra", "Sombra embaixo das letras", shadowOn,
                          [](Overlay& o, bool on) { o.shadow = stored::trueOrAbsent(on); }));
    sombra.push_back(colour(b, "corDaSombra", "Cor da sombra", &Overlay::shadowColor, "#000000", shadowOn));
    sombra.push_back(number(
        b, "desfoque", "Desfoque", "Sombra dura à esquerda, espalhada à direita", 0, 40,
        [](const Overlay& o) { return o.shadowBlur.value_or(10); },
        [](Overlay& o, double v) { o.shadowBlur = stored::absentNear(v, 10, 0.05); }, shadowOn));
    sombra.push_back(number(
        b, "distancia", "Distância", "Quanto a sombra desce em relação à letra", 0, 40,
        [](const Overlay& o) { return o.shadowDistance.value_or(6); },
        [](Overlay& o, double v) { o.shadowDistance = stored::absentNear(v, 6, 0.05); }, shadowOn));
    table.push_back(section("Sombra", "sombra", std::move(sombra)));

    // --- Fundo ---
    auto boxOn = [](const Overlay& o) { return o.box.value_or(false); };
    // Built like the shadow section: boxOn feeds the switch and hides the rows below, and the
    // box's colour, opacity and corners survive while it is off.
    std::vector<Entry> fundo;
    fundo.push_back(flag(b, "fundo", "Fundo atrás do texto", "Caixa atrás do texto, para ler em cima de imagem clara",
                         boxOn, [](Overlay& o, bool on) { o.box = stored::trueOrAbsent(on); }));
    fundo.push_back(colour(b, "corDoFundo", "Cor do fundo", &Overlay::boxColor, "#000000", boxOn));
    // The opacity shown when none is stored depends on the colour: 0.6 for the default box, 1.0
    // once a box colour is set. Picking a colour therefore moves this slider from 0.6 to 1 without
    // writing an opacity.
    fundo.push_back(number(
        b, "opacidadeDoFundo", "Opacidade do fundo", "Fundo transparente à esquerda, inteiro à direita", 0.1, 1,
        [](const Overlay& o) { return o.boxOpacity.value_or(o.boxColor ? 1.0 : 0.6); },
        [](Overlay& o, double v) { o.boxOpacity = stored::always(v); }, boxOn));
    fundo.push_back(number(
        b, "cantosDoFundo", "Cantos do fundo", "Cantos retos à esquerda; à direita, redondo como uma pílula", 0, 80,
        [](const Overlay& o) { return o.boxRadius.value_or(18); },
        [](Overlay& o, double v) { o.boxRadius = stored::absentNear(v, 18, 0.5); }, boxOn));
    table.push_back(section("Fundo", "fundo", std::move(fundo)));

    // --- Posição e giro ---
    std::vector<Entry> lugar;
    lugar.push_back(number(
        b, "altura", "Altura", "Mais para cima ou para baixo (ou arraste na prévia)", 0.05, 0.95,
        [](const Overlay& o) { return o.y; }, [](Overlay& o, double v) { o.y = stored::always(v); }));
    // x is optional and reads as the middle, 0.5, when absent, while y in the row above is a plain
    // number. Elsewhere an x that is present marks a window that was dragged, as in placeRow.
    lugar.push_back(number(
        b, "esquerdaDireita", rows::sideLabel(), {}, 0.05, 0.95, [](const Overlay& o) { return o.x.value_or(0.5); },
        [](Overlay& o, double v) { o.x = stored::absentNear(v, 0.5, 0.01); }));
    lugar.push_back(shared("girar", &rotationSlider, b));
    table.push_back(section("Posição e giro", "posicaoEGiro", std::move(lugar)));

    // --- Animação ---
    std::vector<Entry> animacao;
    {
        rows::Picker<std::optional<TextAnimation>> d;
        d.label = "Entrada";
        d.tooltip = "Como o texto aparece";
        d.name = "entrada";
        // The first choice stands for no stored animation and the named ones follow. The entrance
        // length below is shown only when a value is stored, so it disappears with Pulo.
        d.choices.push_back({"Pulo", std::nullopt});
        for (TextAnimation a : allCases<TextAnimation>()) d.choices.push_back({qtext(name(a)), a});
        d.read = [b] { return b.get().animation; };
        d.write = [b](const std::optional<TextAnimation>& a) { b.edit([&](Overlay& o) { o.animation = a; }); };
        animacao.push_back(rows::byIndex(std::move(d)));
    }
    animacao.push_back(
        shared("duracaoDaEntrada", &inTimeSlider, b, [](const Overlay& o) { return o.animation.has_value(); }));
    animacao.push_back(shared("saida", &exitPicker, b));
    animacao.push_back(shared("enquantoAparece", &loopPicker, b));
    // Goes straight to the editor and passes no overlay, unlike the rows that work through the
    // binding.
    animacao.push_back(line({button("Ver a animação", "verAnimacao",
                                    "Toca o vídeo desde um pouco antes do texto aparecer",
                                    [&ed] { ed.overlays().playOverlay(); }, {}, "play.circle")}));
    table.push_back(section("Animação", "animacao", std::move(animacao)));

    // --- Mais ---
    std::vector<Entry> mais;
    mais.push_back(shared("opacidade", &opacitySlider, b));
    mais.push_back(line({
        button("Copiar estilo", "copiarEstilo", "Guarda a aparência deste texto para colar em outro",
               [&ed] { ed.captionEditing().copyStyle(); }),
        button("Colar estilo", "colarEstilo", "Deixa este texto igual ao estilo copiado",
               [&ed] { ed.captionEditing().pasteStyle(false); },
               [&ed] { return ed.captionEditing().hasCopiedStyle(); }),
    }));
    // The order matters: pasteStyle(true) works from what copyStyle has just taken, so swapping
    // the two would spread an older copy.
    mais.push_back(line({button("Este estilo em todos os textos", "estiloEmTodos",
                                "Deixa todos os textos do vídeo com a aparência deste", [&ed] {
                                    ed.captionEditing().copyStyle();
                                    ed.captionEditing().pasteStyle(true);
                                })}));
    mais.push_back(line({button(
        "Narrar este texto", "narrarTexto",
        "A voz do computador lê este texto em voz alta; o som entra junto com ele (a voz se escolhe na aba Áudio "
        "› Narração)",
        [b, narration] {
            // Overlay and voice settings are read at the click, not when the table is built, so
            // the narration uses the present text and choices. An empty narration function gives a
            // default Narration instead of being called.
            const Overlay o = b.get();
            const Narration how = narration ? narration() : Narration{};
            Editor& editor = b.editor();
            // A moment cut out passes none: the narration goes to the playhead.
            const std::optional<double> at = editor.project().timelineTime(o.sourceStart, o.file);
            editor.recording().addNarration(o.plain().text, how.voice, how.rate, at);
        })}));
    mais.push_back(
        Note{"Ctrl+C copia este texto; Ctrl+V cola no cursor. Na prévia: arraste para mudar o lugar.", "dicaMais"});
    table.push_back(section("Mais", "mais", std::move(mais)));
    return table;
}

// The project's highlight, passed on as stored. It may be a text that hexColour rejects, so
// shapeColour checks it before showing it.
std::string defaultColour(const Project& project) {
    return project.captionStyle ? project.captionStyle->color : std::string(kUnreadable);
}

// Joins the items with line breaks for the multi-line field. Absent items and an empty list both
// show as an empty field.
QString itemsText(const std::optional<std::vector<std::string>>& items) {
    QStringList lines;
    for (const std::string& item : items.value_or(std::vector<std::string>{})) lines << qtext(item);
    return lines.join('\n');
}

// Keeps empty lines as empty items, so typing "a" and a line break stores "a" and an empty one.
// itemsText turns that back into exactly the typed text, so mostrar finds no difference and the
// cursor stays put. Dropping the empty item here would make the new line vanish while typing.
std::optional<std::vector<std::string>> storedItems(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    std::vector<std::string> items;
    for (const QString& line : text.split('\n')) items.push_back(line.toStdString());
    return items;
}

namespace {

// "Cor" of a shape or card: its own colour, else the captions' highlight.
rows::ColourWell shapeColour(const OverlayBinding& b) {
    // read gives a colour on every path. An overlay's own colour wins even when it is unreadable;
    // then yellow is shown, not the captions' highlight. A pick is stored in the overlay and
    // leaves the caption style as it was.
    rows::ColourWell c;
    c.label = "Cor";
    c.name = "cor";
    c.fallback = std::string(kUnreadable);
    c.read = [b]() -> std::optional<std::string> {
        const std::optional<std::string> own = b.get().color;
        const std::string shown = own ? *own : defaultColour(b.editor().project());
        if (!rows::hexColour(shown)) return std::string(kUnreadable);
        return shown;
    };
    c.write = [b](const std::string& hex) { b.edit([&](Overlay& o) { o.color = hex; }); };
    return c;
}

}  // namespace

// One untitled section. The picker treats an absent shape as a circle without storing it, so the
// field stays absent until a choice is made.
Table shapeTable(const OverlayBinding& b) {
    std::vector<Entry> rows;
    {
        rows::Picker<ShapeKind> d;
        d.label = "Forma";
        d.name = "forma";
        for (ShapeKind k : allCases<ShapeKind>()) d.choices.push_back(rows::caseRow(k));
        d.read = [b] { return b.get().shape.value_or(ShapeKind::circle); };
        d.write = [b](const ShapeKind& k) { b.edit([&](Overlay& o) { o.shape = k; }); };
        rows.push_back(rows::byIndex(std::move(d)));
    }
    // For a shape, size is a factor from 0.4 to 2 and an absent one reads as 1, unlike the 96 of a
    // text in the same field.
    rows.push_back(number(
        b, "tamanhoDaForma", "Tamanho", {}, 0.4, 2, [](const Overlay& o) { return o.size.value_or(1); },
        [](Overlay& o, double v) { o.size = stored::always(v); }));
    rows.push_back(shared("girar", &rotationSlider, b));
    rows.push_back(shared("enquantoAparece", &loopPicker, b));
    rows.push_back(shared("opacidade", &opacitySlider, b));
    rows.push_back(shapeColour(b));
    rows.push_back(shared("saida", &exitPicker, b));
    return {section({}, "forma", std::move(rows))};
}

// The rows follow the card argument and are fixed once built. The picker only writes o.card, so
// after a change of kind the table has to be made again with the new value to show the right
// fields.
Table cardTable(const OverlayBinding& b, CardKind card) {
    std::vector<Entry> rows;
    {
        rows::Picker<CardKind> d;
        d.label = "Tipo";
        d.tooltip = "O desenho da cena";
        d.name = "tipoDeCena";
        for (CardKind k : allCases<CardKind>()) d.choices.push_back(rows::caseRow(k));
        d.read = [b] { return b.get().card.value_or(CardKind::title); };
        d.write = [b](const CardKind& k) { b.edit([&](Overlay& o) { o.card = k; }); };
        rows.push_back(rows::byIndex(std::move(d)));
    }
    // This helper and the next capture by reference, which holds because they are called before
    // cardTable returns; multiLine makes its own copy of the binding for the row.
    auto text = [&](const char* label) {
        return multiLine(
            b, "textoDaCena", label, {}, [](const Overlay& o) { return qtext(o.text); },
            [](Overlay& o, const QString& t) { o.text = t.toStdString(); });
    };
    auto items = [&](const char* label) {
        return multiLine(
            b, "itensDaCena", label, {}, [](const Overlay& o) { return itemsText(o.items); },
            [](Overlay& o, const QString& t) { o.items = storedItems(t); });
    };
    // The kinds share the overlay's fields: text for all but compare, items for list and compare,
    // sub for highlight, number and lowerThird. Changing the kind erases none of them, so a list's
    // items turn up again as the lines of a comparison.
    switch (card) {
    case CardKind::title:
        rows.push_back(text("Texto"));
        rows.push_back(oneLine(b, "emCima", "Em cima (pequeno)", &Overlay::kicker));
        break;
    case CardKind::highlight:
        rows.push_back(text("Texto"));
        rows.push_back(oneLine(b, "embaixo", "Embaixo", &Overlay::sub));
        break;
    case CardKind::list:
        rows.push_back(text("Texto"));
        rows.push_back(items("Itens (um por linha)"));
        break;
    case CardKind::number:
        rows.push_back(text("Número"));
        // For a number the kicker holds both sides of the figure, split by a bar: "R$|" puts
        // something before it and "|%" after it. In a title the same field is the small line on
        // top.
        rows.push_back(oneLine(b, "antesDepois", "Antes|depois do número", &Overlay::kicker, "R$| ou |%"));
        rows.push_back(oneLine(b, "embaixo", "Embaixo", &Overlay::sub));
        break;
    case CardKind::compare:
        rows.push_back(items("4 linhas: esquerda, direita, embaixo da esquerda, embaixo da direita"));
        break;
    case CardKind::lowerThird:
        rows.push_back(text("Nome"));
        rows.push_back(oneLine(b, "cargo", "Cargo", &Overlay::sub));
        break;
    }
    rows.push_back(shapeColour(b));
    rows.push_back(shared("saida", &exitPicker, b));
    rows.push_back(shared("opacidade", &opacitySlider, b));
    return {section({}, "cena", std::move(rows))};
}

Table soundTable(const OverlayBinding& b) {
    std::vector<Entry> rows;
    // This snapshot only decides which naming row to build. The rows themselves read through the
    // binding, so later changes to the text or the file name still show.
    const Overlay o = b.get();
    // The row that names the sound is chosen when the section is built: an
    // overlay does not change between effect, narration and file.
    if (o.sound) {
        rows::Picker<std::string> d;
        d.label = "Som";
        d.name = "som";
        for (const Composer::SoundEffect& effect : Composer::sounds)
            d.choices.push_back({qtext(effect.name), std::string(effect.id)});
        d.read = [b] { return b.get().sound.value_or(std::string()); };
        // Choosing an effect also sets the overlay's duration to the effect's length, in the same
        // edit, so one undo restores both. An id without a known effect is stored and leaves the
        // duration alone.
        d.write = [b](const std::string& id) {
            const std::optional<Composer::SoundEffect> effect = Composer::sound(id);
            b.edit([&](Overlay& o) {
                o.sound = id;
                if (effect) o.duration = effect->length;
            });
        };
        rows.push_back(rows::byIndex(std::move(d)));
    } else if (!o.text.empty()) {
        // Reached when no effect is set but there is a text, so the text test has to come after
        // the effect test. An overlay with neither, nor a file, gets only the volume row.
        Own line;
        line.name = "narracao";
        line.make = [](QWidget* parent) -> QWidget* {
            auto* label = new TextoQuebrado(parent);
            label->setTextFormat(Qt::PlainText);
            label->setFont(sistema(12));
            return label;
        };
        line.refresh = [b](QWidget* self) {
            auto* label = static_cast<QLabel*>(self);
            const QString full = "Narração: “" + qtext(b.get().text) + "”";
            // At most three lines; the rest is cut with an ellipsis.
            const QFontMetrics metrics(label->font());
            // Before the first layout the label may have no useful width. A width of zero falls
            // back to 236, and the result is kept at 100 or more so the loop below measures
            // sensible lines.
            const int width = std::max(100, label->width() > 0 ? label->width() : 236);
            QString shown = full;
            if (metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, full).height() >
                metrics.lineSpacing() * 3) {
                // Cuts a twentieth of the text at a time, and at least one character, so a long
                // narration needs few measurements: 200 characters lose 10 in a step, fewer than
                // 40 lose one. The result may be a little shorter than the most that fits. One
                // character is kept in any case.
                while (shown.size() > 1 && metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap,
                                                                shown + "…").height() > metrics.lineSpacing() * 3)
                    shown.chop(std::max<qsizetype>(1, shown.size() / 20));
                shown += "…";
            }
            // Setting the same text again would cause needless layout work on each refresh.
            if (label->text() != shown) label->setText(shown);
        };
        rows.push_back(line);
    } else if (o.media) {
        Own file;
        file.name = "arquivoDoSom";
        file.make = [](QWidget* parent) -> QWidget* {
            auto* label = new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            label->setFont(sistema(12));
            // A label normally asks for the width of its whole text. The small minimum lets a long
            // file name give way, and refresh then shortens it to fit.
            label->setMinimumWidth(10);
            return label;
        };
        file.refresh = [b](QWidget* self) {
            auto* label = static_cast<QLabel*>(self);
            const std::optional<Url> media = b.get().media;
            const QString name = media ? qtext(media->lastComponent()) : QString();
            label->setToolTip(rows::plainTip(name));
            const int width = std::max(100, label->width() > 0 ? label->width() : 236);
            // Cutting in the middle keeps the start of the name and its extension readable; the
            // whole name is in the tooltip.
            const QString shown = QFontMetrics(label->font()).elidedText(name, Qt::ElideMiddle, width);
            if (label->text() != shown) label->setText(shown);
        };
        rows.push_back(file);
    }
    rows.push_back(number(
        b, "volume", "Volume", "De mudo ao dobro do volume normal", 0, 2,
        [](const Overlay& o) { return o.volume.value_or(1); },
        [](Overlay& o, double v) { o.volume = stored::always(v); }));
    return {section({}, "som", std::move(rows))};
}

Table zoomTable(const OverlayBinding& b) {
    std::vector<Entry> rows;
    // scale is a plain number that is written as it comes, with no absent form, so this row needs
    // no default.
    rows.push_back(number(
        b, "forca", "Força", "Quanto aproxima: do sutil (à esquerda) ao bem perto", 1.05, 2,
        [](const Overlay& o) { return o.scale; }, [](Overlay& o, double v) { o.scale = v; }));
    // An absent value reads as off. The write goes through stored::always, whereas the shadow, box
    // and glow switches use stored::trueOrAbsent.
    rows.push_back(flag(
        b, "suave", "Suave (entra e sai devagar)", "Desligado: zoom seco, de uma vez. Ligado: aproxima e volta devagar",
        [](const Overlay& o) { return o.smooth.value_or(false); },
        [](Overlay& o, bool on) { o.smooth = stored::always(on); }));
    return {section({}, "zoom", std::move(rows))};
}

namespace {

// The overlay's span on the timeline: none when its moment was cut out.
struct Span {
    // Both times are in seconds on the edited timeline, not in the source file.
    double start = 0;
    double end = 0;
};
std::optional<Span> spanOf(const Editor& ed, const Overlay& o) {
    // The overlay is anchored to a moment of a source file. The project maps that moment to the
    // timeline and has no answer when the moment is no longer in the edit.
    const std::optional<double> start = ed.project().timelineTime(o.sourceStart, o.file);
    if (!start) return std::nullopt;
    // The end stops at the project's own: in a project of 10 seconds, an overlay starting at 9
    // with a duration of 3 ends at 10. The stored duration stays 3.
    return Span{*start, std::min(ed.project().duration(), *start + o.duration)};
}

// A line in orange: the playhead or the anchor is not where a row needs it.
Own warning(const char* name, const QString& text, std::function<bool()> shown) {
    // The text is fixed, so there is no refresh; only shown decides whether the line appears.
    Own own;
    own.name = name;
    own.make = [text](QWidget* parent) -> QWidget* {
        auto* label = new TextoQuebrado(text, parent);
        label->setFont(sistema(11));
        tom(label, "alerta");
        return label;
    };
    own.shown = std::move(shown);
    return own;
}

// A label that follows the item and two small buttons that step it.
Own stepRow(const char* name, const QString& tip, std::function<QString()> label, std::function<void()> down,
            std::function<void()> up, std::function<bool()> shown) {
    // The label stays blank until the first refresh calls the label function. The buttons call
    // down and up and touch nothing else in the row, so the text follows the item and not the
    // click.
    Own own;
    own.name = name;
    own.make = [=](QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        box->setToolTip(tip);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        auto* text = new QLabel(box);
        text->setObjectName("rotulo");
        text->setFont(sistema(12));
        row->addWidget(text);
        row->addStretch(1);
        auto* minus = new BotaoIcone("minus", "Menos 0,1 s", tip, box);
        minus->setObjectName("menos");
        auto* plus = new BotaoIcone("plus", "Mais 0,1 s", tip, box);
        plus->setObjectName("mais");
        QObject::connect(minus, &QAbstractButton::clicked, box, down);
        QObject::connect(plus, &QAbstractButton::clicked, box, up);
        row->addWidget(minus);
        row->addWidget(plus);
        return box;
    };
    own.shown = std::move(shown);
    own.refresh = [label](QWidget* self) {
        // Looked up by the name set in make and used unchecked, so a renamed label has to be
        // renamed here as well.
        auto* text = self->findChild<QLabel*>("rotulo");
        const QString now = label();
        if (text->text() != now) text->setText(now);
    };
    return own;
}

}  // namespace

QString movementHint(int points) {
    if (points == 0) return "Parado. Para animar: ponha um ponto, leve a linha vermelha a outro momento e arraste na prévia.";
    if (points == 1) return "1 ponto. Leve a linha vermelha a outro momento e arraste na prévia: vira o 2º ponto.";
    return QString("%1 pontos: anda de um ao outro. Arraste na prévia para mudar o ponto deste instante.").arg(points);
}

// Rows for the movement points. Two small closures drive them: points counts the stored points,
// and keyTime gives the playhead's place inside the overlay, or none when it is outside. The
// button, the slider and the warning all test keyTime, so the warning appears exactly when the
// other two are disabled.
Table movementTable(const OverlayBinding& b) {
    Editor& ed = b.editor();
    // Absent points and an empty list both count as 0, which hides the size slider and the button
    // that clears the movement.
    auto points = [b] { return int(b.get().keys.value_or(std::vector<Keyframe>{}).size()); };
    auto keyTime = [b, &ed] { return ed.overlays().keyTime(b.get()); };
    std::vector<Entry> rows;
    Own hint;
    hint.name = "dicaMovimento";
    hint.make = [](QWidget* parent) -> QWidget* {
        auto* label = new TextoQuebrado(parent);
        label->setFont(sistema(11));
        tom(label, "texto2");
        return label;
    };
    hint.refresh = [points](QWidget* self) {
        auto* label = static_cast<QLabel*>(self);
        const QString text = movementHint(points());
        if (label->text() != text) label->setText(text);
    };
    rows.push_back(hint);
    rows.push_back(line({button("Pôr ponto aqui", "porPonto", "Guarda a posição e o tamanho de agora neste instante",
                                [&ed] { ed.overlays().addKey(); }, [keyTime] { return keyTime().has_value(); },
                                "diamond")}));
    {
        Slider size;
        size.row.label = "Tamanho neste instante";
        size.row.tooltip = "Maior ou menor no instante da linha vermelha; entre os pontos, cresce ou encolhe aos poucos";
        size.row.name = "tamanhoNesteInstante";
        size.row.minimum = 0.3;
        size.row.maximum = 3;
        // Reads the size in effect at the playhead, between points as well as on them. With the
        // playhead outside the block, or no motion to ask, it shows 1, the unchanged size.
        size.row.read = [b, keyTime] {
            const std::optional<double> t = keyTime();
            if (!t) return 1.0;
            const std::optional<Keyframe> k = b.get().motion(*t);
            return k ? k->scale : 1.0;
        };
        size.row.write = [&ed](double v) { ed.overlays().setKeyScale(v); };
        size.row.shown = [points] { return points() >= 1; };
        size.row.enabled = [keyTime] { return keyTime().has_value(); };
        rows.push_back(size);
    }
    {
        Buttons clear = line({button("Tirar o movimento", "tirarMovimento", "Apaga os pontos; fica parado onde começava",
                                     [&ed] { ed.overlays().clearKeys(); })});
        // The index refers to the only button of the line; a button added before it would take the
        // warning look instead.
        clear.line[0].destructive = true;
        clear.shown = [points] { return points() >= 1; };
        rows.push_back(clear);
    }
    rows.push_back(warning("foraDoBloco", "A linha vermelha está fora deste bloco: leve-a para dentro dele.",
                           [keyTime] { return !keyTime().has_value(); }));
    return {section("Movimento", "movimento", std::move(rows))};
}

// Rows for when the overlay appears and leaves. span works out the timeline position anew at each
// call, so the rows follow cuts made elsewhere. When the anchor moment is gone only the warning
// and the last two buttons remain; otherwise the warning is hidden and everything else shows.
Table timingTable(const OverlayBinding& b) {
    Editor& ed = b.editor();
    auto span = [b, &ed] { return spanOf(ed, b.get()); };
    auto anchored = [span] { return span().has_value(); };
    std::vector<Entry> rows;
    rows.push_back(warning("cortado", "O trecho do vídeo em que ele estava foi cortado.", [span] { return !span(); }));
    // Steps the start by a tenth. The false argument moves the block with its length unchanged,
    // while the button that starts at the playhead passes true and keeps the end in place. Each
    // click checks span again, because the anchor may have gone since the last refresh.
    rows.push_back(stepRow(
        "apareceEm", "Anda o bloco inteiro 0,1 s (a duração fica igual); ou arraste o bloco na timeline",
        [span] { return span() ? "Aparece em " + qtext(clock(span()->start)) : QString(); },
        [span, &ed] { if (auto s = span()) ed.overlays().setOverlayStart(s->start - 0.1, false); },
        [span, &ed] { if (auto s = span()) ed.overlays().setOverlayStart(s->start + 0.1, false); }, anchored));
    auto setLength = [b](double delta) {
        // Rounding to tenths before clamping stops small errors from piling up over many clicks:
        // 2.34 plus 0.1 is 2.44 and is stored as 2.4. The limits are 0.1 and 60 seconds, so
        // stepping down from 0.1 leaves 0.1.
        b.edit([&](Overlay& o) { o.duration = std::clamp(std::round((o.duration + delta) * 10) / 10, 0.1, 60.0); });
    };
    rows.push_back(stepRow(
        "fica", "Quanto tempo fica na tela (ou puxe a borda direita do bloco na timeline)",
        [b] { return "Fica " + qtext(decimal(b.get().duration, 1)) + " s"; }, [setLength] { setLength(-0.1); },
        [setLength] { setLength(0.1); }, anchored));
    Own end;
    end.name = "saiEm";
    end.make = [](QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel("Sai em", box);
        label->setFont(sistema(12));
        auto* value = new QLabel(box);
        value->setObjectName("valor");
        value->setFont(sistema(12));
        tom(value, "texto2");
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(value);
        return box;
    };
    end.shown = anchored;
    end.refresh = [span](QWidget* self) {
        // Without a span the old text stays, but the row is hidden then by anchored. The end shown
        // is the one limited to the project's duration.
        if (const std::optional<Span> s = span()) self->findChild<QLabel*>("valor")->setText(qtext(clock(s->end)));
    };
    rows.push_back(end);
    {
        // Both tests leave the overlay more than a tenth of a second. With a span from 2 to 5,
        // starting here works before 4.9, also ahead of the present start, and ending here works
        // after 2.1. span() is tested first so an absent one is not dereferenced.
        Buttons here = line({
            button("Começar aqui", "comecarAqui", "Passa a aparecer na linha vermelha; o fim fica onde estava",
                   [&ed] { ed.overlays().setOverlayStart(ed.time(), true); },
                   [span, &ed] { return span() && ed.time() < span()->end - 0.1; }),
            button("Terminar aqui", "terminarAqui", "Passa a sair na linha vermelha",
                   [&ed] { ed.overlays().setOverlayEnd(ed.time()); },
                   [span, &ed] { return span() && ed.time() > span()->start + 0.1; }),
        });
        here.shown = anchored;
        rows.push_back(here);
    }
    {
        // This line has no shown test, so an overlay whose moment was cut out of the video can
        // still be deleted.
        Buttons last = line({
            button("Duplicar", "duplicar", "Põe uma cópia logo depois deste (Ctrl+D)",
                   [&ed] { ed.overlays().duplicateOverlay(); }),
            button("Apagar", "apagar", "Tira do vídeo (Delete)", [&ed] { ed.timeline().deleteSelection(); }),
        });
        // Index 1 is the delete button, so the order of the two buttons above matters.
        last.line[1].destructive = true;
        rows.push_back(last);
    }
    return {section("Tempo na tela", "tempo", std::move(rows))};
}

// One instance for the whole process, made on first use. Every table has to count through the same
// one, because a job may finish after the table that started it was replaced.
PreparedOrder& PreparedOrder::shared() {
    static PreparedOrder order;
    return order;
}

int PreparedOrder::issue(const Uuid& overlay, const std::string& field) {
    // For each overlay and field the map holds the last number given out and the last one applied.
    // A new entry starts at zero for both, so the first number issued is 1.
    return ++numbers_[{overlay, field}].first;
}

bool PreparedOrder::accept(const Uuid& overlay, const std::string& field, int number) {
    int& applied = numbers_[{overlay, field}].second;
    // If numbers 1 and 2 are issued and 2 finishes first, the applied number becomes 2 and the
    // late 1 is refused. In the usual order both are accepted, and an equal number passes, so the
    // same change may be applied again.
    if (number < applied) return false;
    applied = number;
    return true;
}

// Turns the stored fields into the value of one picker choice, so these texts must match the
// choices in mediaTable. The person cut wins over a colour. The two screen colours are compared
// letter for letter, and any other stored colour counts as the corner's.
std::string removalChoice(const Overlay& o) {
    if (o.cutPerson.value_or(false)) return "pessoa";
    if (!o.chroma) return {};
    if (*o.chroma == "#00FF00" || *o.chroma == "#0000FF") return *o.chroma;
    return "canto";
}

namespace {

// A change of the media's processed copy, run as an editor job; a late
// result of an older change of the same field is dropped.
void prepared(const OverlayBinding& b, const std::string& field, const std::string& label,
              std::function<void(Overlay&)> change) {
    const Uuid id = b.id();
    // The number is taken when the user makes the change, before the job starts, so it records the
    // order of the choices and not the order in which the jobs end. Taking it inside the job would
    // defeat the check.
    const int number = PreparedOrder::shared().issue(id, field);
    // Everything is captured by value because the job may finish long after this call. The field
    // name is only a key for the counter: two settings that used the same one would discard each
    // other's results.
    b.editor().processing().setMedia(id, label, [id, field, number, change = std::move(change)](Overlay& o) {
        if (PreparedOrder::shared().accept(id, field, number)) change(o);
    });
}

// A row of the kit whose tooltip follows the item.
Own rowWithTip(const char* name, std::function<rows::Row*(QWidget*)> make, std::function<QString()> tip) {
    Own own;
    own.name = name;
    own.make = std::move(make);
    own.refresh = [tip](QWidget* self) {
        // The cast is unchecked, so make must return a Row; the type of its parameter ensures
        // that.
        auto* row = static_cast<rows::Row*>(self);
        row->refresh();
        const QString now = rows::plainTip(tip());
        if (row->toolTip() != now) {
            row->setToolTip(now);
            // The controls inside the row get the same tip, so it appears wherever the pointer
            // rests and no child keeps an outdated one. The comparison above avoids walking the
            // children when nothing changed.
            for (QWidget* child : row->findChildren<QWidget*>()) child->setToolTip(now);
        }
    };
    return own;
}

// A note, and "Voltar ao canto" once the window was dragged.
Own placeRow(const OverlayBinding& b, const char* name, const QString& note, const QString& tip,
             std::function<void(Overlay&)> reset, std::function<bool(const Overlay&)> shown) {
    Own own;
    own.name = name;
    own.make = [b, note, tip, reset](QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* text = new TextoQuebrado(note, box);
        text->setFont(sistema(11));
        tom(text, "texto2");
        row->addWidget(text, 1);
        auto* back = new BotaoDoPainel("Voltar ao canto", box);
        back->setObjectName("voltarAoCanto");
        if (!tip.isEmpty()) back->setToolTip(tip);
        // reset is handed to the binding as one edit. It has to clear x, since that is what
        // refresh looks at to hide this button again.
        QObject::connect(back, &QAbstractButton::clicked, box, [b, reset] { b.edit(reset); });
        row->addWidget(back);
        return box;
    };
    own.shown = [b, shown] { return shown(b.get()); };
    own.refresh = [b](QWidget* self) {
        // A stored x is the sign that the window was dragged. Without one the window sits in its
        // default corner and there is nothing to return to.
        self->findChild<QWidget*>("voltarAoCanto")->setVisible(b.get().x.has_value());
    };
    return own;
}

// Unlike number and flag, write receives only the chosen value and is not wrapped in b.edit.
// Callers here start a processing job instead of a plain edit.
rows::IndexPicker textChoice(const OverlayBinding& b, const char* name, const QString& label, const QString& tip,
                             std::vector<std::pair<QString, std::string>> entries,
                             std::function<std::string(const Overlay&)> read, std::function<void(const std::string&)> write,
                             std::function<bool(const Overlay&)> shown = {}) {
    rows::Picker<std::string> d;
    d.label = label;
    d.tooltip = tip;
    d.name = name;
    for (auto& [text, value] : entries) d.choices.push_back({text, value});
    d.read = [b, read] { return read(b.get()); };
    d.write = std::move(write);
    if (shown) d.shown = [b, shown] { return shown(b.get()); };
    return rows::byIndex(std::move(d));
}

}  // namespace

// Builds the rows for a photo or video over the main one. All of them are created at once, and
// visibility tests on the kind of file and the layout decide which appear. The same fields serve
// different layouts: size and place mean the speaker's window in react and the media's own window
// in window.
Table mediaTable(const OverlayBinding& b) {
    Editor& ed = b.editor();
    auto picture = [](const Overlay& o) { return isPicture(o.media); };
    auto video = [](const Overlay& o) { return o.media && !isPicture(o.media); };
    auto in = [](MediaLayout layout) { return [layout](const Overlay& o) { return o.layout == layout; }; };
    std::vector<Entry> rows;

    // 1. The file's name, shortened in the middle.
    Own file;
    file.name = "arquivoDaMidia";
    file.make = [](QWidget* parent) -> QWidget* {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setFont(sistema(12));
        label->setMinimumWidth(10);
        return label;
    };
    file.shown = [b] { return b.get().media.has_value(); };
    file.refresh = [b](QWidget* self) {
        auto* label = static_cast<QLabel*>(self);
        const std::optional<Url> media = b.get().media;
        const QString name = media ? qtext(media->lastComponent()) : QString();
        label->setToolTip(rows::plainTip(name));
        // Uses a fixed width of 236, the column inside a group, so the cut does not depend on
        // whether the label has been laid out yet.
        const QString shown = QFontMetrics(label->font()).elidedText(name, Qt::ElideMiddle, 236);
        if (label->text() != shown) label->setText(shown);
    };
    rows.push_back(file);

    // 2. "Como aparece": a picture is never put behind the speaker.
    {
        rows::IndexPicker d;
        d.label = "Como aparece";
        d.name = "comoAparece";
        // The layouts behind the rows, in the order of the texts, with none first for full screen.
        // It is worked out at each use, so read and write agree with the current file.
        auto offered = [b] {
            std::vector<std::optional<MediaLayout>> layouts{std::nullopt};
            for (MediaLayout l : allCases<MediaLayout>())
                if (!(l == MediaLayout::behind && isPicture(b.get().media))) layouts.push_back(l);
            return layouts;
        };
        d.texts << "Tela cheia";
        for (MediaLayout l : allCases<MediaLayout>()) d.texts << qtext(name(l));
        d.read = [b, offered] {
            const auto layouts = offered();
            for (size_t i = 0; i < layouts.size(); ++i)
                if (layouts[i] == b.get().layout) return int(i);
            // A picture that has behind stored gets no row, as that layout is not in its list. The
            // stored value stays until another is chosen.
            return -1;
        };
        d.write = [b, offered](int i) {
            const auto layouts = offered();
            // Ignores -1 and any index past the list, which for a picture is one shorter.
            if (i >= 0 && i < int(layouts.size())) b.edit([&](Overlay& o) { o.layout = layouts[size_t(i)]; });
        };
        rows.push_back(rowWithTip(
            "comoAparece",
            [d, b](QWidget* parent) {
                // Works on a copy so the captured picker stays whole. Dropping the last text
                // matches offered() only while behind is the last layout that allCases lists; a
                // layout added after it would leave the texts and the stored values out of step.
                rows::IndexPicker shown = d;
                // A picture's list leaves "behind" out; the entries are fixed per section.
                if (isPicture(b.get().media)) shown.texts.removeAt(shown.texts.size() - 1);
                return rows::picker(shown, parent);
            },
            [b] {
                const std::optional<MediaLayout> l = b.get().layout;
                // The tip explains the layout in use now, not the list as a whole. Full screen has
                // no layout value to ask, so its sentence is written here.
                return l ? qtext(tip(*l)) : QString("O outro vídeo cobre o seu (a sua fala continua)");
            }));
    }

    // 3. "Trocar de lugar" in "split" and "side".
    {
        rows::Switch d = flag(b, "trocarDeLugar", "Trocar de lugar", {}, [](const Overlay& o) { return o.swap.value_or(false); },
                              [](Overlay& o, bool on) { o.swap = stored::trueOrAbsent(on); });
        // An absent layout equals neither value, so the switch is hidden at full screen.
        d.shown = [b] { return b.get().layout == MediaLayout::split || b.get().layout == MediaLayout::side; };
        rows.push_back(rowWithTip("trocarDeLugar", [d](QWidget* parent) { return rows::toggle(d, parent); }, [b] {
            return b.get().layout == MediaLayout::side ? QString("Você à esquerda e o outro vídeo à direita")
                                                       : QString("Você em cima e o outro vídeo embaixo");
        }));
    }

    // 4. The speaker's window in "react".
    auto size = [](const Overlay& o) { return o.size.value_or(1); };
    auto storeSize = [](Overlay& o, double v) { o.size = stored::absentNear(v, 1, 0.01); };
    // In react this slider changes the speaker's window, between 0.5 and 1.8. The media window
    // further down uses the same size field with the same read and write, so a size set in one
    // layout carries over to the other.
    rows.push_back(number(b, "tamanhoDaSuaJanela", "Tamanho da sua janela",
                          "A sua janelinha menor ou maior (o rosto tem de continuar legível)", 0.5, 1.8, size, storeSize,
                          in(MediaLayout::react)));
    rows.push_back(placeRow(
        b, "lugarDaSuaJanela", "Arraste a sua janela na prévia para mudar o lugar.", {},
        [](Overlay& o) {
            // Returning to the corner also restores the height of 0.75 and the normal size. The
            // reset of the media window further down clears x and size but leaves y alone.
            o.x.reset();
            o.y = 0.75;
            o.size.reset();
        },
        in(MediaLayout::react)));

    // 5. The other video's sound.
    rows.push_back(number(
        b, "somDoOutroVideo", "Som do outro vídeo",
        "No remix e no react o som dele entra junto com a sua fala; à esquerda, mudo", 0, 1,
        [](const Overlay& o) { return o.mediaVolume.value_or(0); },
        [](Overlay& o, double v) { o.mediaVolume = v < 0.01 ? std::nullopt : std::optional(v); }, video));
    {
        rows::Switch d = flag(b, "abaixarQuandoFala", "Abaixar quando você fala",
                              "O som dele desce enquanto você fala e volta nas pausas",
                              [](const Overlay& o) { return o.duck.value_or(true); },
                              [](Overlay& o, bool on) { o.duck = stored::absentOrFalse(on); });
        // Ducking is on when nothing is stored. The switch is offered only for a video that can be
        // heard: with the volume at 0 there would be nothing to lower.
        d.shown = [b, video] { return video(b.get()) && b.get().mediaVolume.value_or(0) > 0; };
        rows.push_back(d);
    }

    // 6. The media window.
    const auto window = in(MediaLayout::window);
    rows.push_back(number(b, "tamanhoDaJanela", "Tamanho da janela", "Janela menor ou maior", 0.4, 1.8, size,
                          storeSize, window));
    rows.push_back(placeRow(
        b, "lugarDaJanela", "Arraste na prévia para mudar o lugar.", "Janela no canto de cima, no tamanho normal",
        [](Overlay& o) {
            o.x.reset();
            o.size.reset();
        },
        window));
    {
        rows::Picker<std::optional<WindowShape>> d;
        d.label = "Formato";
        d.tooltip = "Círculo, coração e estrela: recortam um quadrado em volta do rosto (bom para você falando em "
                    "cima de uma tela gravada)";
        d.name = "formato";
        d.choices.push_back({"Retângulo", std::nullopt});
        for (WindowShape w : allCases<WindowShape>()) d.choices.push_back({qtext(name(w)), w});
        d.read = [b] { return b.get().windowShape; };
        d.write = [b](const std::optional<WindowShape>& shape) {
            // Goes through prepared and not b.edit, as do the feather and border rows, because
            // these settings change the media's processed copy. Of several quick choices the last
            // one made wins, even if its job ends first.
            prepared(b, "windowShape", "Preparando a mídia…", [shape](Overlay& o) { o.windowShape = shape; });
        };
        d.shown = [b, window] { return window(b.get()); };
        rows.push_back(rows::byIndex(std::move(d)));
    }
    {
        Slider feather = number(b, "suavizarBorda", "Suavizar borda", "A borda da janela some aos poucos, sem linha marcada",
                                0, 1, [](const Overlay& o) { return o.feather.value_or(0); }, {}, window);
        // The write given to number above is empty and is replaced just below, so both steps are
        // needed. Acting on release starts one job per drag instead of one for each movement of
        // the slider.
        feather.row.onRelease = true;
        feather.row.write = [b](double v) {
            prepared(b, "feather", "Preparando a mídia…",
                     [v](Overlay& o) { o.feather = v < 0.01 ? std::nullopt : std::optional(v); });
        };
        rows.push_back(feather);
    }
    rows.push_back(textChoice(
        b, "borda", "Borda", "Uma moldura em volta da janela, no mesmo formato dela",
        {{"Sem borda", ""}, {"Branca", "#FFFFFF"}, {"Preta", "#000000"}, {"Amarela", "#FFD400"},
         {"Vermelha", "#E5262B"}, {"Verde", "#39FF88"}},
        [](const Overlay& o) { return o.borderColor.value_or(""); },
        [b](const std::string& colour) {
            // The border's colour and width use separate counter keys, so changing one while the
            // other is being prepared loses neither.
            prepared(b, "borderColor", "Preparando a mídia…",
                     [colour](Overlay& o) { o.borderColor = storedText(colour); });
        },
        window));
    {
        rows::Picker<double> d;
        d.label = "Espessura";
        d.name = "espessura";
        d.choices = {{"Fina", 0.012}, {"Média", 0.025}, {"Grossa", 0.045}};
        // An absent width reads as 0.025, the middle choice, and the same number goes to
        // stored::absentAt in the write, so both have to change together.
        d.read = [b] { return b.get().borderWidth.value_or(0.025); };
        d.write = [b](const double& width) {
            prepared(b, "borderWidth", "Preparando a mídia…",
                     [width](Overlay& o) { o.borderWidth = stored::absentAt(width, 0.025); });
        };
        // The width is offered only where a border exists, so it needs the window layout and a
        // stored border colour.
        d.shown = [b, window] { return window(b.get()) && b.get().borderColor.has_value(); };
        rows.push_back(rows::byIndex(std::move(d)));
    }
    rows.push_back(shared("girar", &rotationSlider, b, window));

    // 7–9. Entrance, its length, exit.
    {
        rows::Picker<std::optional<TextAnimation>> d;
        d.label = "Entrada";
        d.name = "entrada";
        d.choices = rows::entranceRows("Seca");
        d.read = [b] { return b.get().animation; };
        d.write = [b](const std::optional<TextAnimation>& a) { b.edit([&](Overlay& o) { o.animation = a; }); };
        rows.push_back(rows::byIndex(std::move(d)));
    }
    rows.push_back(shared("duracaoDaEntrada", &inTimeSlider, b, [](const Overlay& o) { return o.animation.has_value(); }));
    rows.push_back(shared("saida", &exitPicker, b));

    // 10. Background removal.
    rows.push_back(textChoice(
        b, "tirarOFundo", "Tirar o fundo",
        "Pessoa: a IA do computador acha a pessoa e some com o resto, sem pano verde. Verde, azul ou a cor do canto: "
        "some essa cor (chroma key). O vídeo de baixo aparece no lugar.",
        {{"Não", ""}, {"Pessoa (sem pano verde)", "pessoa"}, {"Fundo verde", "#00FF00"}, {"Fundo azul", "#0000FF"},
         {"Cor do canto", "canto"}},
        removalChoice,
        [b, &ed](const std::string& choice) {
            const Uuid id = b.id();
            // Cutting out the person and removing a colour exclude each other, so this clears the
            // colour while setting the flag. The tolerance is left stored and applies again if a
            // colour is chosen later.
            if (choice == "pessoa") {
                ed.processing().setMedia(id, "Tirando o fundo da pessoa…", [](Overlay& o) {
                    o.cutPerson = true;
                    o.chroma.reset();
                });
            } else if (!choice.empty()) {
                ed.processing().setChroma(id, choice, std::nullopt);
            } else {
                // Switching removal off clears all three fields, the tolerance included, so a
                // colour chosen afterwards starts from the normal 0.15 instead of an old setting.
                ed.processing().setMedia(id, "Preparando a mídia…", [](Overlay& o) {
                    o.cutPerson.reset();
                    o.chroma.reset();
                    o.chromaTolerance.reset();
                });
            }
        }));
    {
        rows::Picker<double> d;
        d.label = "Quanto some";
        d.tooltip = "Pouco: só a cor exata some. Muito: tons parecidos também (cuidado com roupa da mesma cor)";
        d.name = "quantoSome";
        d.choices = {{"Pouco", 0.08}, {"Normal", 0.15}, {"Muito", 0.24}};
        d.read = [b] { return b.get().chromaTolerance.value_or(0.15); };
        // Sends the current colour along with the new tolerance, read at the moment of the pick,
        // so the stored colour is kept. The row shows only while a colour is stored, so the person
        // cut does not have it.
        d.write = [b, &ed](const double& tolerance) { ed.processing().setChroma(b.id(), b.get().chroma, tolerance); };
        d.shown = [b] { return b.get().chroma.has_value(); };
        rows.push_back(rows::byIndex(std::move(d)));
    }

    // 11–13. Loop (pictures), opacity, where the other video starts.
    rows.push_back(shared("enquantoAparece", &loopPicker, b, picture));
    rows.push_back(shared("opacidade", &opacitySlider, b));
    // Half-second steps held between 0 and 3600 seconds: from 0.3 a step down gives 0, not -0.2.
    // The upper limit is the same whatever the file's length. The row is left out for pictures,
    // which have no starting point.
    rows.push_back(stepRow(
        "comecaEm", "De que ponto do vídeo de cima ele começa a tocar",
        [b] { return "Começa em " + qtext(decimal(b.get().mediaStart, 1)) + " s do vídeo"; },
        [b] { b.edit([](Overlay& o) { o.mediaStart = std::clamp(o.mediaStart - 0.5, 0.0, 3600.0); }); },
        [b] { b.edit([](Overlay& o) { o.mediaStart = std::clamp(o.mediaStart + 0.5, 0.0, 3600.0); }); },
        [b, video] { return video(b.get()); }));
    return {section({}, "midia", std::move(rows))};
}

// Changes the template and fills in only what the new one needs and the overlay lacks, so texts
// already written survive. A list of three items that becomes steps keeps its three; an empty list
// counts as lacking and takes the sample's.
void chooseTemplate(Overlay& o, MotionTemplate kind, const Overlay& sample) {
    o.template_ = kind;
    const bool listed = kind == MotionTemplate::list || kind == MotionTemplate::steps || kind == MotionTemplate::number;
    if (listed && (!o.items || o.items->empty())) o.items = sample.items;
    if (kind == MotionTemplate::number && !o.stat) o.stat = sample.stat;
    // The cta template has no choice of layout, and motionTable leaves that row out for it.
    // Clearing the value here avoids a layout the user could no longer change.
    if (kind == MotionTemplate::cta) o.layout.reset();
}

namespace {

// One template of the gallery: its thumbnail in the card's theme and its
// name, outlined in the brand colour when it is the card's.
class TemplateTile : public QAbstractButton {
public:
    // The thumbnail and the label let the mouse through, so a click on either reaches the button
    // itself.
    TemplateTile(MotionTemplate kind, MotionTheme theme, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
        setToolTip(rows::plainTip(qtext(tip(kind))));
        setText(qtext(name(kind)));
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(2, 2, 2, 2);
        column->setSpacing(2);
        thumb_ = new MotionThumb(kind, theme, this);
        thumb_->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(thumb_);
        auto* label = new QLabel(text(), this);
        label->setAlignment(Qt::AlignHCenter);
        label->setFont(sistema(10));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
    }
    MotionTemplate kind() const { return kind_; }
    // Brings the tile up to date and repaints only when the outline appears or goes. It hides
    // QWidget::show for calls through this type, so plain showing needs the base class named.
    void show(MotionTheme theme, bool current) {
        thumb_->setLook(kind_, theme);
        if (current_ != current) {
            current_ = current;
            update();
        }
    }
    bool current() const { return current_; }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!current_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Marca::cor, 2));
        p.setBrush(Qt::NoBrush);
        // The line runs one pixel outside the thumbnail with a pen two wide, so it reaches two
        // pixels out, the width of the layout's margins.
        p.drawRoundedRect(thumb_->geometry().adjusted(-1, -1, 1, 1), 6, 6);
    }

private:
    MotionTemplate kind_;
    MotionThumb* thumb_;
    bool current_ = false;
};

// A labelled field that hands over its text on Enter or leaving it, and only
// when it changed; each hand-over is one motion edit.
QWidget* labelledCommit(const QString& label, const QString& tip, std::function<void(const QString&)> commit,
                        QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* caption = new QLabel(label, box);
    caption->setFont(sistema(12));
    column->addWidget(caption);
    auto* field = new CommitField(label, {}, std::move(commit), box);
    // commitRow and the items' refresh both find the field by this name and use it without a
    // check.
    field->setObjectName("campo");
    if (!tip.isEmpty()) field->setToolTip(rows::plainTip(tip));
    column->addWidget(field);
    return box;
}

Own commitRow(const OverlayBinding& b, const char* name, const QString& label, const QString& tip,
              std::function<QString(const Overlay&)> read, std::function<void(Overlay&, const QString&)> write) {
    Own own;
    own.name = name;
    own.make = [=](QWidget* parent) -> QWidget* {
        return labelledCommit(label, tip, [b, write](const QString& text) {
            // Motion edits go to the motion part of the editor with the overlay's id, not through
            // b.edit. The change keeps its own copies of write and text, so it does not depend on
            // this call still running.
            b.editor().motion().setMotion(b.id(), [write, text](Overlay& o) { write(o, text); });
        }, parent);
    };
    own.refresh = [b, read](QWidget* self) { self->findChild<CommitField*>("campo")->setValue(read(b.get())); };
    return own;
}

}  // namespace

// The rows follow kind and are fixed once built, as with cards, so choosing another template calls
// for a new table. Changes go through the motion helper, which sends them to the editor under the
// overlay's id.
Table motionTable(const OverlayBinding& b, MotionTemplate kind) {
    Editor& ed = b.editor();
    auto motion = [b](std::function<void(Overlay&)> change) { b.editor().motion().setMotion(b.id(), std::move(change)); };
    Table table;

    // The template gallery.
    {
        Own gallery;
        gallery.name = "modelosDeMotion";
        gallery.make = [b, motion](QWidget* parent) -> QWidget* {
            auto* box = new QWidget(parent);
            auto* grid = new QGridLayout(box);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setSpacing(6);
            const Overlay o = b.get();
            int i = 0;
            for (MotionTemplate t : allCases<MotionTemplate>()) {
                auto* tile = new TemplateTile(t, o.theme.value_or(MotionTheme::night), box);
                tile->setObjectName("modeloDeMotion");
                QObject::connect(tile, &QAbstractButton::clicked, box, [motion, t] {
                    // The sample is fetched at the click and copied into the change, where
                    // chooseTemplate takes from it only what the overlay is missing.
                    const Overlay sample = Motions::sample(t);
                    motion([t, sample](Overlay& o) { chooseTemplate(o, t, sample); });
                });
                // Three tiles to a row: tile 4, counting from 0, goes to row 1, column 1. The loop
                // after this gives the three columns equal width.
                grid->addWidget(tile, i / 3, i % 3);
                ++i;
            }
            for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
            return box;
        };
        gallery.refresh = [b](QWidget* self) {
            const Overlay o = b.get();
            // An absent template counts as title and an absent theme as night, so an overlay with
            // neither stored still has its tile outlined.
            const MotionTemplate current = o.template_.value_or(MotionTemplate::title);
            for (auto* tile : self->findChildren<QAbstractButton*>("modeloDeMotion")) {
                // Tiles are found as plain buttons by object name, then cast without a check, so
                // no other button in this box may carry that name.
                auto* t = static_cast<TemplateTile*>(tile);
                t->show(o.theme.value_or(MotionTheme::night), t->kind() == current);
            }
        };
        table.push_back(section({}, "modelos", {gallery}));
    }

    // "Textos".
    std::vector<Entry> texts;
    texts.push_back(commitRow(
        b, "selo", "Selo", "O selo pequeno em cima (\"O QUE É\", \"ANTES DE GRAVAR\")",
        [](const Overlay& o) { return qtext(textOf(o.kicker)); },
        [](Overlay& o, const QString& t) { o.kicker = storedText(t.toStdString()); }));
    const QString second = kind == MotionTemplate::quote ? "Frase" : kind == MotionTemplate::cta ? "Botão" : "Título";
    texts.push_back(commitRow(
        b, "textoDoMotion", second, {}, [](const Overlay& o) { return qtext(o.text); },
        [](Overlay& o, const QString& t) { o.text = t.toStdString(); }));
    // The second line exists only in these four templates and sits in sub. For a quote the same
    // field is the stamp, so the label and the tip change while the storage does not.
    if (kind == MotionTemplate::title || kind == MotionTemplate::list || kind == MotionTemplate::quote ||
        kind == MotionTemplate::number) {
        const bool quote = kind == MotionTemplate::quote;
        texts.push_back(commitRow(
            b, "segundaLinha", quote ? "Carimbo" : "2ª linha",
            quote ? "Aparece depois da frase (\"TODO MUNDO DIZ ISSO\")" : "A 2ª linha do título, na cor de destaque",
            [](const Overlay& o) { return qtext(textOf(o.sub)); },
            [](Overlay& o, const QString& t) { o.sub = storedText(t.toStdString()); }));
    }
    if (kind == MotionTemplate::list || kind == MotionTemplate::steps || kind == MotionTemplate::number) {
        // Hides the number() row maker inside this block. The number template uses at most one
        // item from here, labelled as its highlight instead of by position.
        const bool number = kind == MotionTemplate::number;
        Own items;
        items.name = "itensDoMotion";
        items.make = [](QWidget* parent) -> QWidget* {
            auto* box = new QWidget(parent);
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(6);
            return box;
        };
        // The rows are made again only when the number of items changes.
        items.refresh = [b, motion, number](QWidget* self) {
            const std::vector<std::string> list = b.get().items.value_or(std::vector<std::string>{});
            auto fields = self->findChildren<CommitField*>("campo");
            // With an equal count only the values are set, so committing a text does not destroy
            // the field being edited. Fields come back in creation order, which is item order. The
            // flag marks that the first build took place.
            if (self->property("feito").toBool() && fields.size() == qsizetype(list.size())) {
                for (size_t i = 0; i < list.size(); ++i) fields[qsizetype(i)]->setValue(qtext(list[i]));
                return;
            }
            self->setProperty("feito", true);
            auto* column = static_cast<QVBoxLayout*>(self->layout());
            // The button that removes an item sits in one of these rows, so its click can lead
            // here; the rows go with deleteLater, after that click has been handled.
            while (QLayoutItem* item = column->takeAt(0)) {
                if (QWidget* w = item->widget()) w->deleteLater();
                delete item;
            }
            for (size_t i = 0; i < list.size(); ++i) {
                auto* row = new QWidget(self);
                row->setObjectName("itemDoMotion");
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(4);
                const QString label = number ? QString("Destaque") : QString("Item %1").arg(i + 1);
                QWidget* field = labelledCommit(label, {}, [motion, i](const QString& text) {
                    motion([i, text](Overlay& o) {
                        // The index was fixed when the row was built and the list may have become
                        // shorter since, so it is checked when the change runs; a text for an item
                        // that is gone is dropped.
                        if (o.items && i < o.items->size()) (*o.items)[i] = text.toStdString();
                    });
                }, row);
                field->findChild<CommitField*>("campo")->setValue(qtext(list[i]));
                line->addWidget(field, 1);
                auto* remove = new BotaoIcone("minus.circle", "Tirar este item", "Tirar este item", row);
                remove->setObjectName("tirarItem");
                QObject::connect(remove, &QAbstractButton::clicked, row, [motion, i] {
                    motion([i](Overlay& o) {
                        if (!o.items || i >= o.items->size()) return;
                        o.items->erase(o.items->begin() + long(i));
                        // Stored item times belong to the old number of items, so they are cleared
                        // whenever one is added or removed. Editing an item's text keeps them.
                        o.itemTimes.reset();
                    });
                });
                line->addWidget(remove, 0, Qt::AlignBottom);
                column->addWidget(row);
            }
        };
        texts.push_back(items);
        Buttons more = line({button("Mais um item", "maisUmItem", {}, [motion] {
            motion([](Overlay& o) {
                // Absent items become an empty list first, since there is nothing to append to
                // otherwise.
                if (!o.items) o.items.emplace();
                o.items->push_back("NOVO ITEM");
                o.itemTimes.reset();
            });
        }, {}, "plus.circle")});
        more.shown = [b, number] {
            const size_t n = b.get().items.value_or(std::vector<std::string>{}).size();
            // The number template offers the button only while it has no item, so it stops at one.
            // The others offer it up to four items, so the button can bring them to five at most.
            return number ? n == 0 : n <= 4;
        };
        texts.push_back(more);
    }
    if (kind == MotionTemplate::number) {
        texts.push_back(commitRow(
            b, "numero", "Número", "antes|número|depois, como GARANTIA DE|90|DIAS: o número conta de 0 até ele",
            [](const Overlay& o) { return qtext(textOf(o.stat)); },
            [](Overlay& o, const QString& t) { o.stat = storedText(t.toStdString()); }));
    }
    texts.push_back(Note{"Enter (ou sair do campo) aplica.", "notaTextos"});
    table.push_back(section("Textos", "textos", std::move(texts)));

    // "Aparência".
    std::vector<Entry> look;
    {
        rows::Picker<MotionTheme> d;
        d.label = "Cores";
        d.name = "cores";
        for (MotionTheme t : allCases<MotionTheme>()) d.choices.push_back({qtext(name(t)), t});
        // An absent theme reads as night, and the write names the same theme to stored::absentAt.
        // The gallery tiles use this default too, so all of these places must agree.
        d.read = [b] { return b.get().theme.value_or(MotionTheme::night); };
        d.write = [motion](const MotionTheme& t) {
            motion([t](Overlay& o) { o.theme = stored::absentAt(t, MotionTheme::night); });
        };
        look.push_back(rows::byIndex(std::move(d)));
    }
    // Left out for cta, matching chooseTemplate, which clears the layout when that template is
    // chosen.
    if (kind != MotionTemplate::cta) {
        rows::Picker<bool> d;
        d.label = "Você";
        d.tooltip = "Some: a cartela cobre a tela. Na janela: você continua falando numa janela embaixo e a cartela "
                    "fica em cima";
        d.name = "voce";
        d.choices = {{"Some", false}, {"Na janela", true}};
        // Only split counts as the window. Any other stored layout reads as the first choice, and
        // picking that choice clears the layout altogether.
        d.read = [b] { return b.get().layout == MediaLayout::split; };
        d.write = [motion](const bool& window) {
            motion([window](Overlay& o) { o.layout = window ? std::optional(MediaLayout::split) : std::nullopt; });
        };
        look.push_back(rows::byIndex(std::move(d)));
    }
    {
        rows::Picker<std::optional<std::string>> d;
        d.label = "Cor de destaque";
        d.name = "corDeDestaque";
        // The first choice stores no colour. The rest are stored as hex texts in the overlay's
        // color field, the one the text and shape rows use for theirs.
        d.choices = {{"A do tema", std::nullopt},          {"Azul", std::string("#9FC0FF")},
                     {"Amarelo", std::string("#FFD400")},  {"Verde", std::string("#39FF88")},
                     {"Rosa", std::string("#FF4FD8")},     {"Laranja", std::string("#FF8A3D")}};
        d.read = [b] { return b.get().color; };
        d.write = [motion](const std::optional<std::string>& c) { motion([c](Overlay& o) { o.color = c; }); };
        look.push_back(rows::byIndex(std::move(d)));
    }
    look.push_back(line({button("Ver o motion", "verMotion", "Toca desde um pouco antes da cartela entrar",
                                [&ed] { ed.overlays().playOverlay(); }, {}, "play.circle")}));
    table.push_back(section("Aparência", "aparencia", std::move(look)));
    return table;
}

}  // namespace tovik::ui::table
