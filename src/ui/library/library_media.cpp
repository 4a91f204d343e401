// The library's media and ready-made edits sections.
//
// Media: six tiles that bring material in, then one row per media file the
// clips play (its first film-strip frame once the Editor has one, and how
// many clips come from it) and the music. The rows are made again only when
// what they show changes.
//
// Ready-made edits: the built-in edits as cards drawn on a frame of the
// user's video, the AI-made edit from a sentence, the user's own edits, the
// templates saved from projects and the reference videos. The frame is asked
// for when the section shows and again only when the video shown changes.
#include "document/project.h"
#include "editor/editor.h"
#include "editor/editor_types.h"
#include "editor/previews.h"
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "editor/templates.h"
#include "ui/home/ready_made_tile.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/small_controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/row_kit.h"
#include "ui/kit/text.h"
#include "ui/library/library.h"
#include "ui/library/library_sections.h"
#include "ui/player/preview_player.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

namespace tovik::ui {

namespace biblioteca_midia {

// Plain text keeps a "<" or "&" in the text from being read as markup. colour.name() gives the
// #rrggbb form, so an alpha value in the colour is dropped.
QLabel* linhaDeTexto(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QString("color: %1;").arg(colour.name()));
    return label;
}

// The grid is made without a parent and belongs to nobody until the caller adds it to a layout.
QGridLayout* grade(int vertical) {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(vertical);
    grid->setHorizontalSpacing(Biblioteca::entreColunas);
    return grid;
}

// Equal stretch shares the width evenly, and the minimum keeps a column from collapsing when its
// cards are narrow.
void colunasIguais(QGridLayout* grid, int columns) {
    for (int c = 0; c < columns; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, Biblioteca::colunaMinima);
    }
}

// A file name without its extension.
QString semExtensao(const std::string& name) { return qtext(std::filesystem::path(name).stem().string()); }

// --- Media ---

struct AcaoDeMidia {
    const char* nome;
    // Becomes the tile's object name, so it has to be unique in the table for a lookup by name to
    // find the right tile.
    const char* objeto;
    const char* icone;
    QColor cor;
    const char* dica;
    // A plain function pointer, so the functions in the table can capture nothing. The Editor is
    // handed over when the tile is clicked.
    void (*fazer)(Editor&);
};

// The order here is the order of the tiles, row by row. SecaoMidia makes one tile per entry, so a
// new entry needs no other code.
const AcaoDeMidia acoesDeMidia[] = {
    {"Vídeo", "adicionarVideo", "film", Marca::texto2, "Põe outro vídeo no fim do projeto (Ctrl+I)",
     [](Editor& ed) { ed.files().addVideos(); }},
    {"Por cima", "adicionarPorCima", "photo.on.rectangle", Marca::texto2,
     "Foto ou vídeo por cima da fala, na linha vermelha (tela cheia, janela ou tela dividida)",
     [](Editor& ed) { ed.files().addMedia(); }},
    {"Música", "adicionarMusica", "music.note", Marca::texto2, "Música de fundo: entra devagar, repete e some no fim",
     [](Editor& ed) { ed.files().addMusic(); }},
    {"Gravar", "adicionarGravacao", "record.circle", Marca::perigo, "Grava você com o teleprompter e põe no projeto",
     [](Editor& ed) { ed.sheets().setRecorderOpen(true); }},
    {"DRAV Box", "adicionarDaNuvem", "cloud", Marca::texto2, "Abre um vídeo guardado na nuvem da TOVIK",
     [](Editor& ed) { ed.sheets().setBoxOpen(true); }},
    {"Narração", "adicionarNarracao", "waveform", Marca::texto2,
     "Escreva e uma voz do computador narra; o som entra na linha vermelha",
     [](Editor& ed) { ed.sheets().setNarrationOpen(true); }},
};

// The clips that come from `file`: their own file, or the source for a clip
// that names none.
int trechosDe(const Project& project, const Url& file) {
    int count = 0;
    for (const Clip& clip : project.clips) {
        // A clip with no file of its own falls back to the project's source. With source A and
        // clips (none, A, B), file A counts 2 and file B counts 1. If the clip and the project
        // both name no file, the clip counts for nothing.
        const std::optional<Url>& own = clip.file ? clip.file : project.source;
        if (own && *own == file) ++count;
    }
    return count;
}

// The first frame of the strip the Editor shows for `file`; none while no
// strip is built.
const Image* primeiroQuadro(const Editor& ed, const Url& file) {
    const auto& strips = ed.previews().strips();
    // The strips are looked up by the version of the file being shown, which can differ from the
    // file the project names.
    auto found = strips.find(ed.previews().visto(file));
    if (found == strips.end() || found->second.frames.empty() || found->second.frames.front().empty()) return nullptr;
    // The pointer leads into the Editor's own strips and is good only until they change. mostrar()
    // uses it at once and keeps no more than the address of the pixels, for comparing.
    return &found->second.frames.front();
}

// A name on one line, cut in the middle when it does not fit.
class NomeCortado : public QLabel {
public:
    // full_ keeps the whole name, while the label's own text may be the shortened one. Code that
    // needs the real name must call full(), not text().
    NomeCortado(QString full, QWidget* parent) : QLabel(parent), full_(std::move(full)) {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(10);
        // The label's size hint follows its text, so a long name would widen the whole panel.
        // Ignored makes the layout give it whatever width is left, and resizeEvent shortens the
        // name to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(full_);
    }
    const QString& full() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // The cut starts from full_ each time, not from the text on show, so letters come back
        // when the row gets wider.
        const QString shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, width());
        // Setting the text makes the layout measure the label again, so it is done only when the
        // result differs.
        if (shown != text()) setText(shown);
    }

private:
    QString full_;
};

// 40 × 40, corners of 4: the strip's first frame filling the square, or the
// "film" symbol until the strip arrives.
class Miniatura : public QWidget {
public:
    Miniatura(QImage frame, QWidget* parent) : QWidget(parent), frame_(std::move(frame)) {
        setObjectName("miniatura");
        setFixedSize(40, 40);
    }
    bool temQuadro() const { return !frame_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 4, 4);
        // The clip path rounds the corners of the placeholder and the frame alike, and also trims
        // the part of a frame that overflows the square.
        p.setClipPath(shape);
        if (frame_.isNull()) {
            p.fillRect(rect(), Marca::campo);
            constexpr double size = 20;
            // Centres the symbol: (40 - 20) / 2 leaves 10 px on each side.
            p.drawPixmap(QPointF((width() - size) / 2, (height() - size) / 2),
                         Icons::pixmap("film", size, Marca::texto2, devicePixelRatioF()));
            return;
        }
        // Scales the frame until it covers the square and centres it, so the overflow is lost
        // equally on both sides. A 160 × 90 frame becomes about 71 × 40 and is drawn from x =
        // -15.6.
        const QSizeF filled = QSizeF(frame_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled), frame_);
    }

private:
    QImage frame_;
};

// A row on the raised surface, corners of 6.
class LinhaElevada : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Marca::superficie2);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

// Builds one finished row that does not update itself. When the count or the frame changes,
// mostrar() throws the row away and makes another.
QWidget* linhaDeArquivo(Editor& ed, const Url& file, int count, QImage frame, QWidget* parent) {
    auto* row = new LinhaElevada(parent);
    row->setObjectName("arquivo");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 8, 8, 8);
    line->setSpacing(10);
    line->addWidget(new Miniatura(std::move(frame), row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new NomeCortado(semExtensao(file.lastComponent()), row);
    name->setObjectName("nomeDoArquivo");
    name->setFont(sistema(12, QFont::Medium));
    name->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
    texts->addWidget(name);
    auto* pieces = linhaDeTexto(QString::number(count) + (count == 1 ? " trecho na timeline" : " trechos na timeline"), sistema(11), Marca::texto3, row);
    pieces->setObjectName("trechos");
    texts->addWidget(pieces);
    line->addLayout(texts, 1);
    // The file the project names, not the object-removed copy shown.
    auto* reveal = new QAction("Mostrar no gerenciador de arquivos", row);
    reveal->setObjectName("mostrarArquivo");
    // The path is copied because `file` belongs to a list that is gone once mostrar() returns. The
    // Editor is held by reference and has to outlive the row.
    QObject::connect(reveal, &QAction::triggered, row, [&ed, path = file.path()] {
        ed.shell().reveal({std::filesystem::path(path)});
    });
    row->addAction(reveal);
    // With this policy a right click on the row opens a menu of the actions added to it, so no
    // menu code is needed.
    row->setContextMenuPolicy(Qt::ActionsContextMenu);
    return row;
}

// Built like a file row, but with a symbol in place of a frame and no count or menu.
QWidget* linhaDeMusica(const Music& music, QWidget* parent) {
    auto* row = new LinhaElevada(parent);
    row->setObjectName("musica");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 8, 10, 8);
    line->setSpacing(6);
    auto* symbol = new QLabel(row);
    symbol->setPixmap(Icons::pixmap("music.note", 14, Marca::texto2, row->devicePixelRatioF()));
    line->addWidget(symbol);
    auto* name = new NomeCortado(semExtensao(music.url.lastComponent()), row);
    name->setObjectName("nomeDaMusica");
    name->setFont(sistema(12));
    name->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
    line->addWidget(name, 1);
    return row;
}

// The tiles are built once. The rows below them live in lista_ and are remade by mostrar(), which
// runs at the end of the constructor and again on each of the three signals connected there.
class SecaoMidia : public rows::ScrollColumn {
public:
    SecaoMidia(Editor& ed, QWidget* parent) : rows::ScrollColumn("secaoMidia", "colunaMidia", 10, parent), ed_(ed) {
        QWidget* content = widget();
        column()->addWidget(new RotuloDeSecao("Adicionar", content));
        auto* grid = grade(10);
        int i = 0;
        for (const AcaoDeMidia& acao : acoesDeMidia) {
            auto* tile = new CartaoDeGaleria(acao.nome, 1.0, new AmostraDeIcone(acao.icone, acao.cor), content);
            tile->setObjectName(acao.objeto);
            tile->setToolTip(acao.dica);
            connect(tile, &QAbstractButton::clicked, this, [this, fazer = acao.fazer] { fazer(ed_); });
            // Fills the grid row by row. In a grid of three columns, the fifth tile (i = 4) goes
            // to row 1, column 1.
            grid->addWidget(tile, i / Biblioteca::colunasTres, i % Biblioteca::colunasTres);
            ++i;
        }
        colunasIguais(grid, Biblioteca::colunasTres);
        column()->addLayout(grid);
        column()->addSpacing(6);
        column()->addWidget(new RotuloDeSecao("Neste projeto", content));
        // The rows get a layout of their own, so mostrar() can empty it without touching the tiles
        // above or the hint below.
        lista_ = new QVBoxLayout;
        lista_->setContentsMargins(0, 0, 0, 0);
        lista_->setSpacing(10);
        column()->addLayout(lista_);
        auto* hint = linhaDeTexto("Também dá para arrastar vídeos, fotos e músicas direto para a janela.", sistema(11),
                                  Marca::texto3, content);
        hint->setWordWrap(true);
        column()->addWidget(hint);
        column()->addStretch(1);

        connect(&ed, &Editor::projectChanged, this, [this] { mostrar(); });
        connect(&ed.previews(), &Previews::stripsChanged, this, [this] { mostrar(); });
        // A change in which version of a file is shown also changes which strip primeiroQuadro
        // finds, so the rows have to be checked again.
        connect(&ed.previews(), &Previews::vistosChanged, this, [this] { mostrar(); });
        mostrar();
    }

private:
    // What the rows show: each file with its count and the pixels of its
    // first frame, then the music.
    using Chave = std::tuple<std::vector<std::tuple<std::string, int, const void*>>, std::optional<std::string>>;

    // Gathers the key first and compares it with the last one, so a project change that alters no
    // row costs no widgets. The work of making rows starts only after that comparison.
    void mostrar() {
        const Project& p = ed_.project();
        const std::vector<Url> files = p.files();
        Chave chave;
        std::vector<const Image*> frames;
        for (const Url& file : files) {
            frames.push_back(primeiroQuadro(ed_, file));
            // The address of the pixels stands for the picture, which avoids comparing images. It
            // is null until a strip arrives, so the arrival changes the key and the symbol gives
            // way to the frame. The address is only compared and never read through.
            std::get<0>(chave).emplace_back(file.text(), trechosDe(p, file),
                                            frames.back() ? frames.back()->data() : nullptr);
        }
        if (p.music) std::get<1>(chave) = p.music->url.text();
        // mostrada_ is empty before the first call, so that call goes on to build the rows
        // whatever the project holds.
        if (mostrada_ && chave == *mostrada_) return;
        mostrada_ = chave;
        esvaziar(lista_);
        QWidget* content = widget();
        for (size_t i = 0; i < files.size(); ++i) {
            // `files`, `frames` and the key's list were filled in the same loop, so one index
            // serves all three. Pixels are converted only here, once it is known that the rows
            // must be remade.
            QImage frame = frames[i] ? toQImage(*frames[i]) : QImage();
            lista_->addWidget(linhaDeArquivo(ed_, files[i], std::get<1>(std::get<0>(chave)[i]), frame, content));
        }
        if (p.music) lista_->addWidget(linhaDeMusica(*p.music, content));
    }

    Editor& ed_;
    QVBoxLayout* lista_;
    std::optional<Chave> mostrada_;
};

// --- Ready-made edits ---

// At least four characters once spaces and tabs leave both ends.
bool pedidoBasta(const QString& pedido) {
    // Only spaces and tabs are dropped from the ends, so line breaks count as characters.
    qsizetype first = 0, last = pedido.size();
    auto blank = [](QChar c) { return c == ' ' || c == '\t'; };
    while (first < last && blank(pedido[first])) ++first;
    while (last > first && blank(pedido[last - 1])) --last;
    // Counts whole code points rather than UTF-16 units. A character outside the basic plane takes
    // two units, so "ab" plus one such character has size 4 but counts as 3 and is not enough.
    return pedido.mid(first, last - first).toUcs4().size() >= 4;
}

// The request field: no border of its own on the field's rounded surface,
// 3 lines high, growing to 5.
class CampoDoPedido : public QWidget {
public:
    // The editor is transparent and frameless, and the rounded surface behind it is painted by
    // this widget. The 8 px margin keeps the text away from the rounded corners.
    explicit CampoDoPedido(QWidget* parent) : QWidget(parent) {
        auto* margin = new QVBoxLayout(this);
        margin->setContentsMargins(8, 8, 8, 8);
        editor_ = new QPlainTextEdit(this);
        editor_->setObjectName("pedido");
        editor_->setFrameShape(QFrame::NoFrame);
        editor_->setFont(sistema(12));
        editor_->setStyleSheet(
            QString("QPlainTextEdit { background: transparent; border: none; color: %1; }").arg(Marca::texto.name()));
        editor_->setPlaceholderText(
            "Descreva o vídeo que você quer: \"venda enérgica, legenda amarela grande, cortes rápidos\"");
        editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Without the document's own margin, the height depends on the lines alone, which is what
        // ajustarAltura assumes.
        editor_->document()->setDocumentMargin(0);
        margin->addWidget(editor_);
        connect(editor_, &QPlainTextEdit::textChanged, this, [this] { ajustarAltura(); });
        ajustarAltura();
    }
    QPlainTextEdit* editor() const { return editor_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Marca::campo);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // A new width can wrap the text into more or fewer lines, so the height is worked out
        // again here as well as on typing.
        ajustarAltura();
    }

private:
    // Adds up the wrapped lines of each paragraph and turns the total into a fixed height. A
    // paragraph not laid out yet reports no lines and is counted as one.
    void ajustarAltura() {
        int lines = 0;
        for (QTextBlock block = editor_->document()->begin(); block.isValid(); block = block.next())
            lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
        // Two paragraphs wrapped into 3 lines and 1 line give 4. An empty field is raised to 3,
        // and a text of 9 lines is held at 5 and scrolls.
        lines = std::clamp(lines, 3, 5);
        // With a line spacing of 15 px, 3 lines give 53 px and 5 lines give 83 px.
        const int height = lines * QFontMetrics(editor_->font()).lineSpacing() + 8;
        // A new height resizes this widget too, which leads back here through resizeEvent. Setting
        // it only when it differs ends that loop.
        if (editor_->height() != height) editor_->setFixedHeight(height);
    }
    QPlainTextEdit* editor_;
};

// The built-in cards are made once, while the user's edits and the saved templates are remade when
// their lists change. The request text and the video frame are also stored in the Biblioteca, so a
// section made later starts with what this one had.
class SecaoModelos : public rows::ScrollColumn {
public:
    SecaoModelos(Biblioteca& library, QWidget* parent)
        : rows::ScrollColumn("secaoModelos", "colunaModelos", 10, parent), library_(&library), ed_(library.ed()) {
        // Starts from the frame the library kept, so the cards have a picture before buscarQuadro
        // gets its answer.
        if (library.quadro) base_ = imageOf(*library.quadro);
        QWidget* content = widget();
        Templates& t = ed_.templates();

        // The built-in edits.
        column()->addWidget(new RotuloDeSecao("Edições prontas", content));
        auto* prontas = grade(10);
        int i = 0;
        for (const EdicaoPronta& m : EdicaoPronta::prontas()) {
            // The function holds its own copy of the edit, so it does not depend on the list this
            // loop walks through.
            auto* card = new CartaoDeModelo(m, base_, 0.75, [this, m] { ed_.templates().aplicar(m); }, content);
            card->setObjectName("pronta");
            prontas->addWidget(card, i / Biblioteca::colunasDuas, i % Biblioteca::colunasDuas);
            // Kept so that buscarQuadro can hand each card a new frame. These cards are never
            // remade, so the list is never cleared.
            cartoes_.push_back(card);
            ++i;
        }
        colunasIguais(prontas, Biblioteca::colunasDuas);
        column()->addLayout(prontas);
        auto* note = linhaDeTexto("Um clique corta as pausas, faz a legenda e deixa o vídeo com essa cara. Ctrl+Z "
                                  "desfaz tudo.",
                                  sistema(11), Marca::texto3, content);
        note->setWordWrap(true);
        column()->addWidget(note);

        // The AI-made edit.
        column()->addSpacing(6);
        column()->addWidget(new RotuloDeSecao("Criar com IA", content));
        auto* ai = new QVBoxLayout;
        ai->setSpacing(8);
        campo_ = new CampoDoPedido(content);
        // The kept text goes in before textChanged is connected, so that handler does not run for
        // it. This is why the button's state is set by hand below.
        campo_->editor()->setPlainText(library.pedido);
        ai->addWidget(campo_);
        criar_ = new BotaoDoPainel("Criar modelo", content);
        criar_->setObjectName("criarModelo");
        criar_->setSimbolo("wand.and.stars");
        criar_->setCheio(true);
        criar_->setToolTip("A IA escolhe legenda, ritmo, zoom, cor e efeito para esse pedido, guarda em Meus modelos e "
                           "já aplica");
        ai->addWidget(criar_);
        column()->addLayout(ai);
        connect(campo_->editor(), &QPlainTextEdit::textChanged, this, [this] {
            // Each keystroke is copied to the library, so an unfinished request survives this
            // section being destroyed.
            if (library_) library_->pedido = campo_->editor()->toPlainText();
            criar_->setEnabled(pedidoBasta(campo_->editor()->toPlainText()));
        });
        criar_->setEnabled(pedidoBasta(library.pedido));
        connect(criar_, &QAbstractButton::clicked, this, [this] {
            // The text is taken before the field is cleared. Clearing fires textChanged, which
            // empties the library's copy and disables the button, so nothing could be read back
            // afterwards.
            const QString pedido = campo_->editor()->toPlainText();
            if (!pedidoBasta(pedido)) return;
            campo_->editor()->clear();  // the request leaves the field at once
            ed_.templates().criarModelo(pedido.toStdString());
        });

        // The user's own edits.
        meusTitulo_ = new RotuloDeSecao("Meus modelos", content);
        meusTitulo_->setObjectName("meusModelos");
        column()->addSpacing(6);
        column()->addWidget(meusTitulo_);
        meus_ = grade(10);
        column()->addLayout(meus_);

        // Templates saved from projects.
        salvosTitulo_ = new RotuloDeSecao("Salvos de um projeto", content);
        salvosTitulo_->setObjectName("salvosDeUmProjeto");
        column()->addWidget(salvosTitulo_);
        salvos_ = new QVBoxLayout;
        salvos_->setSpacing(8);
        column()->addLayout(salvos_);

        auto* reference = new BotaoDoPainel("Editar igual a um vídeo de referência…", content);
        reference->setObjectName("editarIgualReferencia");
        reference->setSimbolo("eye");
        reference->setCheio(true);
        reference->setToolTip("O Mervex assiste um vídeo que deu certo e repete o ritmo, a legenda, o zoom e a cor no seu");
        // Only opens the references sheet. No edit is applied from this section.
        connect(reference, &QAbstractButton::clicked, this, [this] { ed_.sheets().setReferenciasOpen(true); });
        column()->addSpacing(6);
        column()->addWidget(reference);
        column()->addStretch(1);

        connect(&t, &Templates::modelosChanged, this, [this] { mostrarMeus(); });
        connect(&ed_, &Editor::projectChanged, this, [this] {
            // The project signal covers many kinds of change, so both calls compare with what they
            // last used and do nothing when it is the same.
            mostrarSalvos();
            buscarQuadroSeMudou();
        });
        connect(&ed_.previews(), &Previews::vistosChanged, this, [this] { buscarQuadroSeMudou(); });
        mostrarMeus();
        mostrarSalvos();
        // Called directly and not through buscarQuadroSeMudou: identidade_ starts empty, so in a
        // project without a source the comparison would find no change and ask for nothing.
        buscarQuadro();
    }

    const std::vector<CartaoDeModelo*>& cartoes() const { return cartoes_; }

private:
    // The video the cards are drawn on: the shown version of the source.
    std::optional<std::string> identidade() const {
        const auto& source = ed_.project().source;
        if (!source) return std::nullopt;
        // Uses the shown version of the source, so switching to another version of the same video
        // also counts as a new video.
        return ed_.previews().visto(*source).text();
    }

    void buscarQuadroSeMudou() {
        if (identidade() != identidade_) buscarQuadro();
    }

    // A still of the clip under the playhead, shared by every card.
    void buscarQuadro() {
        // Recorded before the request goes out, so signals that arrive during the wait do not ask
        // again for the same video.
        identidade_ = identidade();
        // Numbers the requests so that only the latest answer is used. If request 1 is still
        // running when the video changes, request 2 raises buscas_ to 2 and the answer to 1 is
        // dropped.
        const int pedido = ++buscas_;
        QPointer<SecaoModelos> self(this);
        // The callback is tied to the application, not to this section, so it still runs after the
        // section is destroyed. The QPointer turns null in that case and has to be tested before
        // anything else.
        QCoro::connect(ed_.previews().quadro(std::nullopt), qApp, [self, pedido](std::optional<Image> still) {
            if (!self || self->buscas_ != pedido) return;
            // An empty image is treated as no still, so the cards never receive a picture without
            // pixels.
            if (still && still->empty()) still.reset();
            // The frame the cards already show (the panel kept it): nothing to render.
            if (still && self->base_ && still->samePixels(*self->base_)) return;
            // base_ is replaced even when there is no still, because cards made later by
            // mostrarMeus start from it.
            self->base_ = still;
            if (self->library_) {
                if (still) self->library_->quadro = toQImage(*still);
                else self->library_->quadro.reset();
            }
            for (CartaoDeModelo* card : self->cartoes_) card->setBase(still);
            // Covers the user's cards that exist now. Those made later get base_ from their
            // constructor.
            for (CartaoDeModelo* card : self->meusCartoes_) card->setBase(still);
        });
    }

    void mostrarMeus() {
        esvaziar(meus_);
        // The cards behind these pointers have just been taken out of the grid. The list must be
        // emptied with it, or buscarQuadro would call setBase on cards that are gone.
        meusCartoes_.clear();
        const std::vector<EdicaoPronta>& modelos = ed_.templates().modelos();
        QWidget* content = widget();
        int i = 0;
        for (const EdicaoPronta& m : modelos) {
            auto* card = new CartaoDeModelo(m, base_, 0.75, [this, m] { ed_.templates().aplicar(m); }, content);
            card->setObjectName("meuModelo");
            auto* forget = new QAction("Apagar este modelo", card);
            forget->setObjectName("apagarModelo");
            // Captures only the id, which is all forgetModelo needs to find the edit.
            connect(forget, &QAction::triggered, this, [this, id = m.id] { ed_.templates().forgetModelo(id); });
            card->addAction(forget);
            card->setContextMenuPolicy(Qt::ActionsContextMenu);
            // Filled row by row like the built-in grid. With two columns, the third card (i = 2)
            // starts row 1.
            meus_->addWidget(card, i / Biblioteca::colunasDuas, i % Biblioteca::colunasDuas);
            meusCartoes_.push_back(card);
            ++i;
        }
        if (i == 1) meus_->addWidget(new QWidget(content), 0, 1);  // a lone card keeps its column's width
        colunasIguais(meus_, Biblioteca::colunasDuas);
        // The heading is hidden along with an empty list, so the section shows no title with
        // nothing under it.
        meusTitulo_->setVisible(!modelos.empty());
    }

    void mostrarSalvos() {
        std::vector<std::filesystem::path> files = Templates::files();
        // An unset salvosMostrados_ differs even from an empty list. The first call therefore goes
        // on to the end and hides the heading when there are no templates.
        if (files == salvosMostrados_) return;
        salvosMostrados_ = files;
        esvaziar(salvos_);
        QWidget* content = widget();
        for (const auto& file : files) {
            auto* button = new BotaoDoPainel(qtext(file.stem().string()), content);
            button->setObjectName("modeloSalvo");
            button->setSimbolo("square.stack.3d.up");
            button->setCheio(true);
            button->setToolTip("Repete neste vídeo o visual, a música, os títulos e as cenas desse modelo");
            // The path is captured by value because `files` is local to this call.
            connect(button, &QAbstractButton::clicked, this, [this, file] { ed_.templates().applyTemplate(file); });
            salvos_->addWidget(button);
        }
        salvosTitulo_->setVisible(!files.empty());
    }

    // Turns null if the library is destroyed first. The text handler and the frame callback test
    // it before writing to the library.
    QPointer<Biblioteca> library_;
    Editor& ed_;
    // The frame the cards are drawn on now, or none. It is also what a new still is compared with,
    // to skip drawing the same picture again.
    std::optional<Image> base_;
    std::vector<CartaoDeModelo*> cartoes_;
    std::vector<CartaoDeModelo*> meusCartoes_;
    CampoDoPedido* campo_;
    BotaoDoPainel* criar_;
    RotuloDeSecao* meusTitulo_;
    QGridLayout* meus_;
    RotuloDeSecao* salvosTitulo_;
    QVBoxLayout* salvos_;
    std::optional<std::vector<std::filesystem::path>> salvosMostrados_;
    // The video that the latest frame request was made for. Empty means a project without a
    // source.
    std::optional<std::string> identidade_;
    int buscas_ = 0;
};

}  // namespace biblioteca_midia

QWidget* makeMediaSection(Biblioteca& library, QWidget* parent) {
    return new biblioteca_midia::SecaoMidia(library.ed(), parent);
}

// This section gets the whole library and not just its Editor, because it reads and writes the
// kept request text and frame.
QWidget* makeReadyMadeSection(Biblioteca& library, QWidget* parent) {
    return new biblioteca_midia::SecaoModelos(library, parent);
}

}  // namespace tovik::ui
