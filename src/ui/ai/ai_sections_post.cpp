// The AI tab's B-roll, post and caption translation sections, and the texts
// they and the request section write.
#include "ui/ai/ai_sections.h"
#include "ui/kit/row_kit.h"

#include "document/languages.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/editor_types.h"
#include "editor/project_files.h"
#include "ui/ai/ai_section_pieces.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/text.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tovik::ui {

// The sign is added here and the join puts no space at the ends: the tags "video" and "dica" give
// "#video #dica", and an empty list gives an empty string.
QString linhaDeHashtags(const AI::Post& post) {
    QStringList tags;
    for (const std::string& tag : post.hashtags) tags << "#" + qtext(tag);
    return tags.join(' ');
}

// The separators are fixed, so an empty part still keeps its place: title "Oi", no caption and the
// tag "dica" give "Oi", four line breaks and "#dica".
QString textoDoPostParaCopiar(const AI::Post& post) {
    return qtext(post.title) + "\n\n" + qtext(post.caption) + "\n\n" + linhaDeHashtags(post);
}

// Works in three steps: check the shape, parse, then move the time into `zone`. For example
// "2026-12-20T18:30:00Z" in a zone three hours behind UTC becomes "20 de dez. de 2026 15:30".
std::optional<QString> horarioSugerido(const std::string& iso, const QTimeZone& zone) {
    // An internet date-time: a full date and time with its offset. Qt's
    // reader alone would also take a date without time, or a local time.
    static const QRegularExpression shape(
        R"(^\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)");
    const QString text = qtext(iso);
    // The pattern checks digits and separators only; a month 13 passes it and is refused by the
    // validity check after parsing.
    if (!shape.match(text).hasMatch()) return std::nullopt;
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid()) when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid()) return std::nullopt;
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // The zone is applied before the date is taken, since it can change the day: 01:30 UTC on the
    // 21st is 22:30 on the 20th three hours behind.
    const QDateTime there = when.toTimeZone(zone);
    // The abbreviated date ("20 de dez. de 2026") and the short time.
    return brasil.toString(there.date(), "d 'de' MMM 'de' yyyy") + " " + brasil.toString(there.time(), QLocale::ShortFormat);
}

BrollSection::BrollSection(Editor& editor, QWidget* parent) : QWidget(parent), ed_(editor) {
    setObjectName("secaoBroll");
    QVBoxLayout* column = secao::coluna(this, "B-roll");
    pasta_ = secao::botao(column, "brollPasta", "B-roll de uma pasta…",
                          "Imagens de apoio: a IA põe cada foto ou vídeo da pasta na frase em que combina");
    connect(pasta_, &QAbstractButton::clicked, this, [this] { ed_.agent().autoBroll(); });
    secao::nota(column, "notaBroll",
                "Escolha uma pasta com fotos e vídeos: a IA põe cada um na frase em que combina, em tela dividida.");
}

// The section's one button needs the provider, so without one nothing in it can be pressed.
void BrollSection::setAiAvailable(bool available) { pasta_->setEnabled(available); }

// Builds both states of the section at once, the note for no post and the block of texts for a
// written one. `refresh` then chooses between them, so it has to come after all the widgets it
// touches.
PostSection::PostSection(Editor& editor, QWidget* parent) : QWidget(parent), ed_(editor) {
    setObjectName("secaoPost");
    QVBoxLayout* column = secao::coluna(this, "Post");
    // Kept in a local variable because nothing changes it later; `setAiAvailable` leaves it
    // enabled, as the cover is made by the project files and not by the agent.
    BotaoDoPainel* capa = secao::botao(column, "capa", "Capa automática…",
                                       "Escolhe o quadro com o rosto mais bem enquadrado e põe o título por cima (PNG)");
    connect(capa, &QAbstractButton::clicked, this, [this] { ed_.files().autoCover(); });
    escrever_ = secao::botao(column, "escreverPost", "Escrever o post",
                             "Título, legenda do post e hashtags no tom da sua fala");
    connect(escrever_, &QAbstractButton::clicked, this, [this] { ed_.agent().writePost(); });
    nota_ = secao::nota(column, "notaPost", "Título, legenda e hashtags no tom da fala.");

    // The texts and the copy button share this one parent, so `refresh` shows or hides them with a
    // single call and the copy button can never be seen without a post.
    post_ = new QWidget(this);
    post_->setObjectName("post");
    auto* texts = new QVBoxLayout(post_);
    texts->setContentsMargins(0, 2, 0, 0);
    texts->setSpacing(6);
    titulo_ = secao::textoDeFora(post_, "postTitulo", sistema(12.5, QFont::Bold), Marca::texto);
    legenda_ = secao::textoDeFora(post_, "postLegenda", sistema(12), Marca::texto);
    hashtags_ = secao::textoDeFora(post_, "postHashtags", sistema(12), Marca::cor);
    texts->addWidget(titulo_);
    texts->addWidget(legenda_);
    texts->addWidget(hashtags_);
    auto* copiar = new BotaoDoPainel("Copiar tudo", post_);
    copiar->setObjectName("copiarTudo");
    texts->addWidget(copiar, 0, Qt::AlignLeft);
    connect(copiar, &QAbstractButton::clicked, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(copia_);
        ed_.setNotice("Post copiado");
    });
    column->addWidget(post_);

    // The post is read from the agent, not from the project, so the agent's signal is the one to
    // follow.
    connect(&ed_.agent(), &Agent::postChanged, this, &PostSection::refresh);
    refresh();
}

void PostSection::setAiAvailable(bool available) { escrever_->setEnabled(available); }

// Runs when the agent's post changes and once at the start. With a post, the labels and `copia_`
// are filled from the same value in the same pass, which is what keeps the copied text equal to
// the shown one.
void PostSection::refresh() {
    const std::optional<AI::Post>& post = ed_.agent().post();
    escrever_->setText(post ? "Escrever de novo" : "Escrever o post");
    // `botao` set the accessible name explicitly, so it does not follow the text and would keep
    // saying the first label.
    escrever_->setAccessibleName(escrever_->text());
    // The two labels differ in length and the button sits at its own width, so the layout has to
    // ask for its size again.
    escrever_->updateGeometry();
    nota_->setVisible(!post);
    post_->setVisible(post.has_value());
    if (!post) {
        // The hidden labels keep their old texts, but the clipboard text is dropped with the post.
        copia_.clear();
        return;
    }
    titulo_->setText(qtext(post->title));
    legenda_->setText(qtext(post->caption));
    hashtags_->setText(linhaDeHashtags(*post));
    copia_ = textoDoPostParaCopiar(*post);
}

TranslationSection::TranslationSection(Editor& editor, QWidget* parent) : QWidget(parent), ed_(editor) {
    setObjectName("secaoTraduzir");
    QVBoxLayout* column = secao::coluna(this, "Traduzir legendas");

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* label = new QLabel("Para", this);
    label->setFont(sistema(12));
    label->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
    para_ = new QComboBox(this);
    para_->setObjectName("para");
    para_->setAccessibleName("Para");
    para_->setFont(sistema(12));
    // Each item shows the language's name and carries its code as data; the handler below reads
    // the code back, so the order of the list does not matter.
    for (const LanguageName& language : projectLanguages) para_->addItem(qtext(language.name), qtext(language.code));
    // `findData` gives -1 for a code that is not in the list, which would leave the box with
    // nothing selected; the starting `target_` should therefore stay one of the project languages.
    para_->setCurrentIndex(para_->findData(qtext(target_)));
    // `activated` comes from the user's choice only, so setting the index from code never writes
    // `target_`.
    connect(para_, &QComboBox::activated, this,
            [this](int index) { target_ = para_->itemData(index).toString().toStdString(); });
    row->addWidget(label);
    row->addWidget(para_);
    row->addStretch(1);
    column->addLayout(row);

    // A row of the kit: its label wraps, where a switch's own text would
    // hold the column wider than the library.
    rows::Switch manter;
    manter.label = "Manter o original (legenda em 2 idiomas)";
    manter.tooltip = "Ligado: a tradução aparece embaixo da legenda original";
    manter.name = "manterOriginal";
    manter.read = [this] { return bilingual_; };
    manter.write = [this](bool on) { bilingual_ = on; };
    rows::Row* manterRow = rows::toggle(std::move(manter), this);
    // The section's own `refresh` only handles `tirar_`, so the row is brought to the state of
    // `bilingual_` here, once.
    manterRow->refresh();
    column->addWidget(manterRow);

    BotaoDoPainel* traduzir =
        secao::botao(column, "traduzir", "Traduzir", "Traduz a legenda no próprio computador, ou pela IA sem o par de idiomas (Ctrl+Z desfaz)");
    // The values are read at the press; a later change leaves a running job alone.
    connect(traduzir, &QAbstractButton::clicked, this, [this] { ed_.agent().translate(target_, bilingual_); });
    tirar_ = secao::botao(column, "tirarSegundoIdioma", "Tirar o 2º idioma");
    connect(tirar_, &QAbstractButton::clicked, this, [this, traduzir] {
        // The button hides itself: a hidden focus would pass to the next
        // control in the chain, and the panel would scroll away to show it.
        if (tirar_->hasFocus()) traduzir->setFocus(Qt::OtherFocusReason);
        // A second language that went meanwhile leaves nothing to undo.
        if (!ed_.project().subtitles) return;
        // The button is not hidden here; `refresh` does that when `projectChanged` arrives.
        ed_.change([](Project& p) { p.subtitles.reset(); });
    });
    secao::nota(column, "notaTraduzir",
                "Tradução do Apertium, no computador; sem o par de idiomas, pela IA. Bom para postar o mesmo vídeo "
                "em outra língua; Ctrl+Z desfaz.");

    connect(&ed_, &Editor::projectChanged, this, &TranslationSection::refresh);
    refresh();
}

// Translating needs no AI where Apertium has the pair, so the frame's news
// changes nothing here.
void TranslationSection::setAiAvailable(bool) {}

// Follows the project and not the last press of "Traduzir", so the button also appears for a
// project that already holds second-language lines.
void TranslationSection::refresh() { tirar_->setVisible(ed_.project().subtitles.has_value()); }

}  // namespace tovik::ui
