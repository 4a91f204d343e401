// The cloud box sheet: the quota in use and the two folders of the box, each
// video a click away from opening as a new project.
#include "editor/account.h"
#include "editor/editor.h"
#include "editor/sheets.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/row_kit.h"
#include "ui/kit/small_controls.h"
#include "ui/screens.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace tovik::ui {

namespace caixa {

// Decides by the text after the last dot, lowercased, so "Aula.MP4" counts as a video, while
// "aula.mp4.zip" and a name with no dot do not. The contents are not looked at. pasta takes both
// the row's icon and the presence of its open button from this answer.
bool video(const std::string& nome) {
    auto dot = nome.rfind('.');
    if (dot == std::string::npos) return false;
    QString ext = QString::fromStdString(nome.substr(dot + 1)).toLower();
    return ext == "mp4" || ext == "mov" || ext == "m4v";
}

// Sizes use powers of 1000 and one decimal in Brazilian style, so 1500000 bytes reads "1,5 MB".
QString tamanho(std::int64_t bytes) {
    return QLocale(QLocale::Portuguese, QLocale::Brazil).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QLabel* texto(const QString& t, double size, QColor color, QWidget* parent, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(t, parent);
    label->setFont(sistema(size, weight));
    label->setWordWrap(true);
    label->setStyleSheet(QString("color: %1;").arg(color.name()));
    return label;
}

// The sheet keeps the last answer in its fields and draws from them: carregar asks the account for
// the box and stores the result, and mostrar rebuilds the list from whatever is stored. Code that
// changes limites_, exportados_, originais_, erroTexto_ or carregando_ has to call mostrar
// afterwards, or the screen stays as it was.
class FolhaDaCaixa : public Folha {
public:
    FolhaDaCaixa(Editor& ed, QWidget* parent) : Folha("DRAV Box", 560, parent), ed_(ed), link_(ed.account().linkRef()) {
        setObjectName("box");
        alturaFixa(520);
        auto* col = coluna();
        col->setContentsMargins(22, 22, 22, 22);
        col->setSpacing(12);
        auto* header = new QHBoxLayout;
        auto* symbol = new QLabel(this);
        symbol->setPixmap(Icons::icon("icloud", 20, Marca::cor).pixmap(24, 24));
        header->addWidget(symbol);
        header->addWidget(texto("DRAV Box", 20, Marca::texto, this, QFont::Bold));
        header->addStretch(1);
        auto* fechar = new BotaoDoPainel("Fechar", this);
        connect(fechar, &QAbstractButton::clicked, this, [this] { reject(); });
        header->addWidget(fechar);
        col->addLayout(header);

        barra_ = new QProgressBar(this);
        barra_->setObjectName("cota");
        barra_->setTextVisible(false);
        barra_->setFixedHeight(6);
        barra_->setStyleSheet(QString("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                  .arg(Marca::campo.name(), Marca::cor.name()));
        rotuloCota_ = texto("", 11, Marca::texto2, this);
        rotuloCota_->setObjectName("rotuloCota");
        erro_ = texto("", 12, Marca::perigo, this);
        erro_->setObjectName("erro");
        col->addWidget(barra_);
        col->addWidget(rotuloCota_);
        col->addWidget(erro_);
        // These three start hidden because there is no quota or error to show yet. mostrar decides
        // their visibility from then on.
        barra_->hide();
        rotuloCota_->hide();
        erro_->hide();

        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QString("QScrollArea { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                  .arg(Marca::fundo.name(), Marca::borda.name()));
        // Made without a parent because setWidget below hands it to the scroll area, which then
        // owns it.
        lista_ = new QWidget;
        lista_->setObjectName("boxLista");
        // The id selector limits the background to this one widget; a bare rule would also reach
        // the rows and labels inside it.
        lista_->setStyleSheet(QString("QWidget#boxLista { background: %1; }").arg(Marca::fundo.name()));
        linhas_ = new QVBoxLayout(lista_);
        linhas_->setContentsMargins(12, 10, 12, 10);
        linhas_->setSpacing(8);
        scroll->setWidget(lista_);
        scroll->setMinimumHeight(300);
        col->addWidget(scroll, 1);

        auto* footer = new QHBoxLayout;
        auto* mandar = new BotaoDoPainel("Mandar vídeos do computador…", this);
        mandar->setObjectName("mandar");
        connect(mandar, &QAbstractButton::clicked, this, [this] {
            // The editor reference is taken out of the sheet before reject(), so the call that
            // follows reads no member of a sheet that is closing.
            Editor& ed = ed_;
            reject();
            ed.account().sendToBox();
        });
        footer->addWidget(mandar);
        footer->addStretch(1);
        auto* link = new QLabel(QString("<a href=\"#\" style=\"color:%1; text-decoration:none;\">Abrir o DRAV Box no navegador</a>")
                                    .arg(Marca::cor.name()),
                                this);
        link->setTextFormat(Qt::RichText);  // our own link
        link->setFont(sistema(12));
        connect(link, &QLabel::linkActivated, this, [this] {
            const std::string site = link_->site();
            // An address that is empty or has another scheme makes the click do nothing.
            if (site.starts_with("https://"))
                QDesktopServices::openUrl(QUrl(QString::fromStdString(site + "/dashboard/mail/box")));
        });
        footer->addWidget(link);
        auto* atualizar = new BotaoDoPainel("Atualizar", this);
        atualizar->setObjectName("atualizar");
        connect(atualizar, &QAbstractButton::clicked, this, [this] { carregar(); });
        footer->addWidget(atualizar);
        col->addLayout(footer);
        mostrar();
        carregar();
    }

    bool carregando() const { return carregando_; }

private:
    // Raises the flag and redraws first, so the waiting line can show while the account answers.
    // The reply comes through the callback, which lowers the flag and redraws in both outcomes.
    void carregar() {
        carregando_ = true;
        mostrar();
        ed_.account().listBox(this, [this](Account::Caixa c) {
            if (!c.erro) {
                limites_ = c.limites;
                // The callback takes its answer by value, so the two lists can be moved out of it
                // instead of copied.
                exportados_ = std::move(c.exportados);
                originais_ = std::move(c.originais);
                erroTexto_.clear();
            } else {
                // A failed refresh replaces only the error text. The limits and folders from the
                // last good answer stay on screen under the message.
                erroTexto_ = QString::fromStdString(*c.erro);
            }
            carregando_ = false;
            mostrar();
        });
    }

    // Redraws everything that depends on the fields and can be called at any time after the
    // constructor has made the widgets. The rows are not updated in place: the layout is emptied
    // first, otherwise each call would add both folders again below the old ones.
    void mostrar() {
        esvaziar(linhas_);
        if (limites_) {
            // The bar counts in thousandths because its range is an int, which byte counts can
            // exceed. With 2.5 GB used of 10 GB the ratio is 0.25 and the bar stands at 250.
            barra_->setRange(0, 1000);
            // A quota below 1 is divided as 1, which avoids a division by zero. The clamp then
            // keeps the bar within its range even when the use is above the quota.
            double total = limites_->cota < 1 ? 1.0 : double(limites_->cota);
            barra_->setValue(int(std::clamp(double(limites_->uso) / total, 0.0, 1.0) * 1000));
            rotuloCota_->setText(tamanho(limites_->uso) + " de " + tamanho(limites_->cota) + " · arquivos de até " +
                                 tamanho(limites_->maxArquivo));
        }
        barra_->setVisible(limites_.has_value());
        rotuloCota_->setVisible(limites_.has_value());
        erro_->setText(erroTexto_);
        erro_->setVisible(!erroTexto_.isEmpty());
        // The waiting line needs both folders to be empty, so a refresh over a filled list keeps
        // its rows in view instead of blanking them.
        if (carregando_ && exportados_.empty() && originais_.empty()) {
            auto* wait = texto("Carregando…", 12, Marca::texto2, lista_);
            wait->setAlignment(Qt::AlignCenter);
            linhas_->addWidget(wait);
        }
        pasta("Exportados pelo Mervex", exportados_, "Nada ainda. No editor: Exportar › Salvar no DRAV Box.");
        auto* divider = new QFrame(lista_);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QString("background: %1;").arg(Marca::borda.name()));
        linhas_->addWidget(divider);
        // The hint for the empty folder names the site when the link has one and falls back to a
        // general wording when it is empty.
        std::string site = link_->site();
        pasta("Originais", originais_,
              "Mande os seus vídeos para cá para abrir de qualquer computador (ou suba pelo celular em " +
                  QString::fromStdString(site.empty() ? std::string("o site da TOVIK") : site) + " › DRAV Box).");
        // The stretch takes the spare height, so a short list stays at the top.
        linhas_->addStretch(1);
    }

    // Appends one folder to linhas_: its title, then either the hint in vazio or a row for each
    // item. The order of the calls in mostrar is therefore the order on screen.
    void pasta(const QString& titulo, const std::vector<BoxItem>& items, const QString& vazio) {
        linhas_->addWidget(texto(titulo, 13, Marca::texto, lista_, QFont::DemiBold));
        if (items.empty()) linhas_->addWidget(texto(vazio, 12, Marca::texto2, lista_));
        const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
        for (const auto& item : items) {
            auto* row = new QWidget(lista_);
            row->setObjectName("item");
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(10);
            const bool isVideo = video(item.nome);
            auto* symbol = new QLabel(row);
            symbol->setPixmap(Icons::icon(isVideo ? "film" : "doc", 16, Marca::texto2).pixmap(18, 18));
            line->addWidget(symbol);
            auto* names = new QVBoxLayout;
            names->setSpacing(1);
            // A long name is cut in the middle, so the row never widens the
            // list and its "Abrir no Mervex" stays in sight.
            auto* nome = new rows::LinhaCortada(row, 40, false);
            nome->setFont(sistema(13));
            nome->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
            nome->setFull(QString::fromStdString(item.nome));
            nome->setObjectName("nome");
            names->addWidget(nome);
            QString detail = tamanho(item.tamanho);
            // The date is optional and counted in seconds since the epoch; without it the line
            // shows just the size.
            if (item.atualizado)
                detail += " · " + brasil.toString(QDateTime::fromSecsSinceEpoch(qint64(*item.atualizado)), QLocale::ShortFormat);
            names->addWidget(texto(detail, 11, Marca::texto2, row));
            line->addLayout(names, 1);
            if (isVideo) {
                auto* abrir = new BotaoDoPainel("Abrir no Mervex", row);
                abrir->setObjectName("abrir");
                abrir->setToolTip("Baixa uma cópia de trabalho (no cache, que dá para limpar) e abre para editar");
                // The item is captured by value because the next answer replaces the vectors it
                // comes from, and a reference into them would dangle.
                connect(abrir, &QAbstractButton::clicked, this, [this, item] {
                    Editor& ed = ed_;
                    ed.sheets().setBoxOpen(false);
                    ed.account().openFromBox(item);
                });
                line->addWidget(abrir);
            }
            linhas_->addWidget(row);
        }
    }

    Editor& ed_;
    std::shared_ptr<AccountLink> link_;
    QProgressBar* barra_;
    QLabel* rotuloCota_;
    QLabel* erro_;
    QWidget* lista_;
    QVBoxLayout* linhas_;
    // Starts true so that the first mostrar, which the constructor runs before carregar, shows the
    // waiting line.
    bool carregando_ = true;
    // Empty until the first good answer, which keeps the bar and its label hidden instead of
    // showing a made-up zero.
    std::optional<BoxLimites> limites_;
    std::vector<BoxItem> exportados_, originais_;
    QString erroTexto_;
};

}  // namespace caixa

QDialog* makeBoxSheet(Editor& ed, QWidget* parent) { return new caixa::FolhaDaCaixa(ed, parent); }

}  // namespace tovik::ui
