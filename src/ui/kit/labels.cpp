#include "ui/kit/labels.h"

#include "ui/kit/brand.h"
#include "ui/kit/look.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovik::ui {

RotuloDeSecao::RotuloDeSecao(const QString& texto, QWidget* parent) : QLabel(parent) {
    // QString::toUpper is the Unicode default mapping, not the locale's.
    setText(texto.toUpper());
    QFont font = sistema(10.5, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Marca::texto3);
    setPalette(pal);
    tom(this, "texto3");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

// --- TextoQuebrado ---

namespace {

// A text broken into lines at one line width, as QPainter::drawText breaks
// it: each line on a whole pixel, the font's leading between lines.
struct Quebra {
    std::shared_ptr<QTextLayout> linhas;
    std::vector<qreal> fundos;    // the bottom of each line
    std::vector<qreal> larguras;  // each line's natural width
    qreal largura = 0;            // the widest
};

constexpr qreal kSemQuebra = 0x01000000;  // QPainter's width for a line that never wraps

// The breaks of the process's texts by text, font and line width. Shaping is
// most of the cost of a label, and a QTextLayout shapes again each time it
// is broken at another width; the panels are built again and again from the
// same texts, so their lines are kept.
class Quebras {
public:
    static Quebras& shared() {
        static Quebras quebras;
        return quebras;
    }

    const Quebra& em(const QString& texto, const QFont& fonte, qreal largura) {
        Texto& t = textos_[Chave{texto, fonte}];
        if (!t.umaLinha.linhas) {
            t.umaLinha = quebrar(texto, fonte, kSemQuebra);
            ++contagem_;
        }
        // A text that fits on one line with room to spare breaks the same
        // at any wider width (the room covers a last glyph's overhang).
        if (largura == kSemQuebra ||
            (t.umaLinha.fundos.size() == 1 && t.umaLinha.largura + 4 < largura))
            return t.umaLinha;
        for (const auto& [em, quebra] : t.outras)
            if (em == largura) return quebra;
        if (t.outras.size() == kLarguras) t.outras.erase(t.outras.begin());
        t.outras.emplace_back(largura, quebrar(texto, fonte, largura));
        ++contagem_;
        if (contagem_ > kMaximo) {
            // Rarely reached: the panels hold a few hundred texts.
            textos_.clear();
            contagem_ = 0;
            return em(texto, fonte, largura);
        }
        return t.outras.back().second;
    }

private:
    static constexpr int kMaximo = 4000;
    // Layouts ask a text's height at a handful of widths (with and without
    // the scroll bar, inside each margin, the size hint's trials).
    static constexpr size_t kLarguras = 8;

    struct Chave {
        QString texto;
        QFont fonte;
        bool operator==(const Chave& o) const { return texto == o.texto && fonte == o.fonte; }
    };
    struct Hash {
        size_t operator()(const Chave& c) const { return qHash(c.texto, qHash(c.fonte)); }
    };
    struct Texto {
        Quebra umaLinha;
        std::vector<std::pair<qreal, Quebra>> outras;
    };

    static Quebra quebrar(const QString& texto, const QFont& fonte, qreal largura) {
        Quebra q;
        QString t = texto;
        t.replace(u'\n', QChar::LineSeparator);
        q.linhas = std::make_shared<QTextLayout>(t, fonte);
        QTextOption opcao;
        opcao.setTextDirection(Qt::LeftToRight);
        opcao.setAlignment(Qt::AlignLeft);
        q.linhas->setTextOption(opcao);
        q.linhas->setCacheEnabled(true);
        const qreal entre = QFontMetricsF(fonte).leading();
        qreal y = -entre;
        q.linhas->beginLayout();
        for (;;) {
            QTextLine linha = q.linhas->createLine();
            if (!linha.isValid()) break;
            linha.setLineWidth(largura);
            y = std::ceil(y + entre);
            linha.setPosition(QPointF(0, y));
            y += linha.ascent() + linha.descent();
            q.fundos.push_back(y);
            q.larguras.push_back(linha.naturalTextWidth());
            q.largura = std::max(q.largura, linha.naturalTextWidth());
        }
        q.linhas->endLayout();
        return q;
    }

    std::unordered_map<Chave, Texto, Hash> textos_;
    int contagem_ = 0;
};

// The sizes of the process's rich texts by text, font, alignment and wrap,
// each measured by one document as QLabel measures its own: a label's
// document is laid out again for each size asked (and once more to put
// its width back), so a label only lays it out to paint.
class Documentos {
public:
    static Documentos& shared() {
        static Documentos documentos;
        return documentos;
    }

    // The document's size at a text width; -1 is the width QTextDocument
    // would choose itself (adjustSize).
    QSizeF em(const QString& html, const QFont& fonte, int alinhamento, qreal largura) {
        Documento& d = documento(html, fonte, alinhamento);
        for (const auto& [em, tamanho] : d.tamanhos)
            if (em == largura) return tamanho;
        // An unwrapped document has no text width; a wrapped one at -1
        // chooses its own.
        if (largura == -1 && (alinhamento & Qt::TextWordWrap))
            d.texto->adjustSize();
        else
            d.texto->setTextWidth(largura);
        const QSizeF tamanho = d.texto->size();
        if (d.tamanhos.size() == 8) d.tamanhos.erase(d.tamanhos.begin());
        d.tamanhos.emplace_back(largura, tamanho);
        return tamanho;
    }

    // The document laid out at a text width, as a label lays out its own
    // to paint. Valid until the next call.
    const QTextDocument& disposto(const QString& html, const QFont& fonte, int alinhamento, qreal largura) {
        QTextDocument& texto = *documento(html, fonte, alinhamento).texto;
        if (texto.textWidth() != largura) texto.setTextWidth(largura);
        return texto;
    }

private:
    static constexpr size_t kMaximo = 200;

    struct Chave {
        QString html;
        QFont fonte;
        int alinhamento;
        bool operator==(const Chave& o) const {
            return alinhamento == o.alinhamento && html == o.html && fonte == o.fonte;
        }
    };
    struct Hash {
        size_t operator()(const Chave& c) const { return qHash(c.html, qHash(c.fonte, size_t(c.alinhamento))); }
    };
    struct Documento {
        std::unique_ptr<QTextDocument> texto;
        std::vector<std::pair<qreal, QSizeF>> tamanhos;
    };

    Documento& documento(const QString& html, const QFont& fonte, int alinhamento) {
        Documento& d = documentos_[Chave{html, fonte, alinhamento}];
        if (!d.texto) {
            if (documentos_.size() > kMaximo) {
                documentos_.clear();
                return documento(html, fonte, alinhamento);
            }
            d.texto = std::make_unique<QTextDocument>();
            d.texto->setUndoRedoEnabled(false);
            d.texto->setDefaultFont(fonte);
            d.texto->setHtml(html);
            QTextOption opcao = d.texto->defaultTextOption();
            opcao.setAlignment(Qt::Alignment(alinhamento & ~Qt::TextWordWrap));
            opcao.setWrapMode((alinhamento & Qt::TextWordWrap) ? QTextOption::WordWrap : QTextOption::ManualWrap);
            d.texto->setDefaultTextOption(opcao);
            QTextFrameFormat quadro = d.texto->rootFrame()->frameFormat();
            quadro.setMargin(0);
            d.texto->rootFrame()->setFrameFormat(quadro);
            // Labels paint from it: its lines keep their glyphs between a
            // layout and the paints that follow, instead of shaping again.
            for (QTextBlock b = d.texto->begin(); b.isValid(); b = b.next()) b.layout()->setCacheEnabled(true);
        }
        return d;
    }

    std::unordered_map<Chave, Documento, Hash> documentos_;
};

}  // namespace

namespace {

// A text drawn on one line exactly as QPainter would draw it from the
// shared breaks: no control characters, mnemonics or trailing blanks, left
// to right.
bool linhaSimples(const QString& texto) {
    return !texto.isEmpty() && !texto.back().isSpace() && !texto.isRightToLeft() &&
           std::none_of(texto.begin(), texto.end(), [](QChar c) {
               return c == u'\n' || c == u'\t' || c == u'\r' || c == QChar(0x9c) || c == QChar::LineSeparator;
           });
}

}  // namespace

qreal larguraDaLinha(const QString& texto, const QFont& fonte) {
    if (!linhaSimples(texto)) return QFontMetricsF(fonte).horizontalAdvance(texto);
    // The advance of the glyphs, without the last one's overhang that the
    // line's natural width counts.
    const qreal w = Quebras::shared().em(texto, fonte, kSemQuebra).linhas->lineAt(0).horizontalAdvance();
    return w;
}

void desenharLinha(QPainter& p, const QRectF& r, int flags, const QString& texto, const QFont& fonte) {
    const int h = flags & Qt::AlignHorizontal_Mask;
    const int v = flags & Qt::AlignVertical_Mask;
    const bool simples = linhaSimples(texto) && !(flags & ~(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) &&
                         (h == 0 || h == Qt::AlignLeft || h == Qt::AlignHCenter) &&
                         (v == 0 || v == Qt::AlignTop || v == Qt::AlignVCenter) && p.layoutDirection() == Qt::LeftToRight;
    if (!simples) {
        p.drawText(r, flags, texto);
        return;
    }
    const Quebra& q = Quebras::shared().em(texto, fonte, kSemQuebra);
    const qreal altura = q.fundos.back();
    const qreal y = v == Qt::AlignVCenter ? (r.height() - altura) / 2 : 0;
    const qreal x = h == Qt::AlignHCenter ? (r.width() - q.largura) / 2 : 0;
    const QTextLine linha = q.linhas->lineAt(0);
    const qreal dx = h == Qt::AlignHCenter ? (r.width() - linha.horizontalAdvance()) / 2 : 0;
    if (r.contains(QRectF(r.x() + x, r.y() + y, q.largura, altura))) {
        linha.draw(&p, QPointF(r.x() + dx, r.y() + y));
        return;
    }
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    linha.draw(&p, QPointF(r.x() + dx, r.y() + y));
    p.restore();
}

struct TextoQuebrado::Forma {
    // What the sizes were measured for.
    bool medido = false;
    QString texto;
    QFont fonte;
    Qt::TextFormat formato = Qt::AutoText;
    bool textoSimples = false;
    bool rico = false;
    int alinhamento = 0;  // with the wrap bit
    int margem = 0;
    int recuo = 0;
    int moldura = 0;
    QMargins margens;
    QSize minimo;
    int larguraMaxima = 0;
    bool simples = false;
    bool ricoMedido = false;  // rich text measured by the shared documents
    bool ricoDesenhado = false;  // and drawn from them: no links, nothing to select

    std::optional<QSize> dica;
    std::optional<QSize> dicaMinima;
    struct Altura {
        int largura;
        int altura;
    };
    std::vector<Altura> alturas;  // the last few widths asked for

    void esquecerMedidas() {
        dica.reset();
        dicaMinima.reset();
        alturas.clear();
    }

    const Quebra& em(qreal largura) const { return Quebras::shared().em(texto, fonte, largura); }
    // The rich text's document size at a text width (below zero: its own
    // width, or none when unwrapped).
    QSizeF documento(int largura) const {
        return Documentos::shared().em(texto, fonte, alinhamento, largura < 0 ? -1 : largura);
    }
    // The rectangle QPainter::drawText measures at a line width (aligned
    // at the top left, as QLabel measures).
    QRect caixa(bool quebra, int largura) const {
        const Quebra& q = em(quebra ? std::max<qreal>(0, largura) : kSemQuebra);
        return QRectF(0, 0, q.largura, q.fundos.empty() ? 0 : q.fundos.back()).toAlignedRect();
    }
};

TextoQuebrado::TextoQuebrado(const QString& texto, QWidget* parent) : QLabel(texto, parent) { setWordWrap(true); }

TextoQuebrado::~TextoQuebrado() = default;

TextoQuebrado::Forma& TextoQuebrado::forma() const {
    if (!forma_) forma_ = std::make_unique<Forma>();
    Forma& f = *forma_;
    const QString t = text();
    const QFont fonte = font();
    const int alinhamento = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    const bool outroTexto = !f.medido || t != f.texto || fonte != f.fonte || textFormat() != f.formato;
    if (outroTexto) {
        f.medido = true;
        f.texto = t;
        f.fonte = fonte;
        f.formato = textFormat();
        // The cases QLabel lays out in ways of its own (rich text, tabs and
        // other control characters, right-to-left) stay QLabel's.
        f.rico = f.formato == Qt::RichText || (f.formato == Qt::AutoText && Qt::mightBeRichText(t));
        const bool rico = f.rico || f.formato == Qt::MarkdownText;
        f.textoSimples = !t.isEmpty() && !rico && !t.isRightToLeft() &&
                         std::none_of(t.begin(), t.end(),
                                      [](QChar c) { return c == u'\t' || c == u'\r' || c == QChar(0x9c); });
    }
    if (outroTexto || alinhamento != f.alinhamento || margin() != f.margem || indent() != f.recuo ||
        frameWidth() != f.moldura || contentsMargins() != f.margens || minimumSize() != f.minimo ||
        maximumWidth() != f.larguraMaxima) {
        f.alinhamento = alinhamento;
        f.margem = margin();
        f.recuo = indent();
        f.moldura = frameWidth();
        f.margens = contentsMargins();
        f.minimo = minimumSize();
        f.larguraMaxima = maximumWidth();
        f.esquecerMedidas();
    }
    // So do right, justified and bottom alignments, a mnemonic, and
    // trailing blanks on an unwrapped line.
    const int a = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    f.simples = f.textoSimples && !(a & (Qt::AlignRight | Qt::AlignJustify | Qt::AlignBottom)) && !buddy() &&
                (wordWrap() || !f.texto.back().isSpace());
    f.ricoMedido = f.rico && !f.texto.isEmpty() && !buddy();
    f.ricoDesenhado = f.ricoMedido && !f.texto.contains(QStringLiteral("<a"), Qt::CaseInsensitive) &&
                      textInteractionFlags() == Qt::LinksAccessibleByMouse && focusPolicy() == Qt::NoFocus;
    return f;
}

namespace {

// The room QLabel keeps beside its text (width) and above and below it
// (height): its margin on both sides, and its indent on the aligned side.
QSize folga(const QLabel& label) {
    int hextra = 2 * label.margin();
    int vextra = hextra;
    const int a = QStyle::visualAlignment(Qt::LeftToRight, label.alignment());
    int m = label.indent();
    if (m < 0 && label.frameWidth()) m = label.fontMetrics().horizontalAdvance(u'x') - label.margin() * 2;
    if (m > 0) {
        if (a & (Qt::AlignLeft | Qt::AlignRight)) hextra += m;
        if (a & (Qt::AlignTop | Qt::AlignBottom)) vextra += m;
    }
    return {hextra, vextra};
}

// A label's size from its text's: with that room and the contents margins,
// never under its minimum size.
QSize comFolga(const QLabel& label, QSize texto) {
    const QMargins cm = label.contentsMargins();
    return (texto + folga(label) + QSize(cm.left() + cm.right(), cm.top() + cm.bottom())).expandedTo(label.minimumSize());
}

// QLabel's size of a text label for a width (-1: the size hint's trial
// widths), given how the text measures at a line width.
template <class Medir>
QSize tamanhoDoTexto(const QLabel& label, int w, Medir medir) {
    if (label.minimumWidth() > 0) w = std::max(w, label.minimumWidth());
    const QMargins cm = label.contentsMargins();
    const QFontMetrics fm = label.fontMetrics();
    const int hextra = folga(label).width();
    const bool tentar = w < 0 && label.wordWrap();
    if (tentar)
        w = std::min(fm.averageCharWidth() * 80, label.maximumSize().width());
    else if (w < 0)
        w = 2000;
    w -= hextra + cm.left() + cm.right();
    QRect br = medir(w);
    if (tentar && br.height() < 4 * fm.lineSpacing() && br.width() > w / 2) br = medir(w / 2);
    if (tentar && br.height() < 2 * fm.lineSpacing() && br.width() > w / 4) br = medir(w / 4);
    return comFolga(label, br.size());
}

// QLabel's size of a rich text label for a width (-1: the document's own
// width), given the document's size at a text width.
template <class Medir>
QSize tamanhoRico(const QLabel& label, int w, Medir medir) {
    if (label.minimumWidth() > 0) w = std::max(w, label.minimumWidth());
    const QMargins cm = label.contentsMargins();
    const int hextra = folga(label).width();
    QSizeF tamanho;
    if (!label.wordWrap())
        tamanho = medir(-1);  // unwrapped: the document at no text width
    else if (w >= 0)
        tamanho = medir(std::max(w - hextra - cm.left() - cm.right(), 0));
    else
        tamanho = medir(-2);
    return comFolga(label, QSize(qCeil(tamanho.width()), qCeil(tamanho.height())));
}

}  // namespace

QSize TextoQuebrado::minimumSizeHint() const {
    ensurePolished();
    Forma& f = forma();
    if (!f.simples && !f.ricoMedido) return QLabel::minimumSizeHint();
    if (!f.dicaMinima) {
        if (f.simples) {
            const bool quebra = wordWrap();
            auto medir = [&f, quebra](int largura) { return f.caixa(quebra, largura); };
            f.dica = tamanhoDoTexto(*this, -1, medir);
            f.dicaMinima = QSize(tamanhoDoTexto(*this, 0, medir).width(),
                                 tamanhoDoTexto(*this, QWIDGETSIZE_MAX, medir).height());
        } else {
            auto medir = [&f](int largura) { return f.documento(largura); };
            f.dica = tamanhoRico(*this, -1, medir);
            f.dicaMinima =
                QSize(tamanhoRico(*this, 0, medir).width(), tamanhoRico(*this, QWIDGETSIZE_MAX, medir).height());
        }
        if (f.dica->height() < f.dicaMinima->height()) f.dicaMinima->setHeight(f.dica->height());
    }
    return *f.dicaMinima;
}

QSize TextoQuebrado::sizeHint() const {
    ensurePolished();
    Forma& f = forma();
    if (!f.simples && !f.ricoMedido) return QLabel::sizeHint();
    if (!f.dica) minimumSizeHint();
    return *f.dica;
}

int TextoQuebrado::heightForWidth(int width) const {
    Forma& f = forma();
    for (const Forma::Altura& a : f.alturas)
        if (a.largura == width) return a.altura;
    int altura;
    if (f.simples) {
        const bool quebra = wordWrap();
        altura =
            tamanhoDoTexto(*this, width, [&f, quebra](int largura) { return f.caixa(quebra, largura); }).height();
    } else if (f.ricoMedido) {
        altura = tamanhoRico(*this, width, [&f](int largura) { return f.documento(largura); }).height();
    } else {
        altura = QLabel::heightForWidth(width);
    }
    if (f.alturas.size() == 4) f.alturas.erase(f.alturas.begin());
    f.alturas.push_back({width, altura});
    return altura;
}

// The rectangle QLabel gives its text: inside the margin and the indent.
QRect TextoQuebrado::areaDoTexto() const {
    QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int m = indent();
    if (m < 0 && frameWidth()) m = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
    const int a = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    if (m > 0) {
        if (a & Qt::AlignLeft) r.setLeft(r.left() + m);
        if (a & Qt::AlignRight) r.setRight(r.right() - m);
        if (a & Qt::AlignTop) r.setTop(r.top() + m);
        if (a & Qt::AlignBottom) r.setBottom(r.bottom() - m);
    }
    return r;
}

// Rich text painted from the shared document, laid out and drawn as QLabel
// lays out and draws its own: the label's document is then never laid out.
void TextoQuebrado::pintarRico(Forma& f) {
    QPainter p(this);
    drawFrame(&p);
    const QRect r = areaDoTexto();
    const int a = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    const QTextDocument& texto = Documentos::shared().disposto(f.texto, f.fonte, f.alinhamento, r.width());
    const qreal altura = texto.documentLayout()->documentSize().height();
    qreal y = 0;
    if (a & Qt::AlignVCenter)
        y = std::max((r.height() - altura) / 2, qreal(0));
    else if (a & Qt::AlignBottom)
        y = std::max(r.height() - altura, qreal(0));
    const QRect caixa = QRectF(r.x(), r.y() + y, r.width(), r.height()).toAlignedRect();
    QAbstractTextDocumentLayout::PaintContext contexto;
    contexto.palette = palette();
    contexto.palette.setColor(QPalette::Text, contexto.palette.color(foregroundRole()));
    p.translate(caixa.topLeft());
    p.setClipRect(caixa.translated(-caixa.x(), -caixa.y()));
    texto.documentLayout()->draw(&p, contexto);
}

void TextoQuebrado::paintEvent(QPaintEvent* event) {
    // Disabled text is drawn by the style (which may etch it).
    Forma& f = forma();
    if (f.ricoMedido && f.ricoDesenhado && isEnabled()) {
        pintarRico(f);
        return;
    }
    if (!f.simples || !isEnabled()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    const QRect r = areaDoTexto();
    const int a = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    // The lines drawText would lay out: none after the one that reaches the
    // bottom of the rectangle.
    const Quebra& q = f.em(wordWrap() ? std::max<qreal>(0, r.width()) : kSemQuebra);
    size_t linhas = 0;
    qreal largura = 0;
    while (linhas < q.fundos.size()) {
        largura = std::max(largura, q.larguras[linhas]);
        if (q.fundos[linhas++] >= r.height()) break;
    }
    const qreal altura = linhas ? q.fundos[linhas - 1] : 0;
    const qreal y = (a & Qt::AlignVCenter) ? (r.height() - altura) / 2 : 0;
    const qreal x = (a & Qt::AlignHCenter) ? (r.width() - largura) / 2 : 0;
    QStyleOption opcao;
    opcao.initFrom(this);
    p.setPen(QPen(opcao.palette.brush(foregroundRole()), p.pen().widthF()));
    if (!QRectF(r).contains(QRectF(r.x() + x, r.y() + y, largura, altura))) p.setClipRect(r, Qt::IntersectClip);
    for (size_t i = 0; i < linhas; ++i) {
        const QTextLine linha = q.linhas->lineAt(int(i));
        const qreal dx = (a & Qt::AlignHCenter) ? (r.width() - linha.horizontalAdvance()) / 2 : 0;
        linha.draw(&p, QPointF(r.x() + dx, r.y() + y));
    }
}

void TextoQuebrado::changeEvent(QEvent* event) {
    // A style sheet can change margins or the font without a new text.
    if (forma_ && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
                   event->type() == QEvent::ContentsRectChange))
        forma_->esquecerMedidas();
    QLabel::changeEvent(event);
}

}  // namespace tovik::ui
