// The earlier versions of the project: the snapshots the editor keeps of its
// file, newest first, each one a click away from being the project again.
#include "editor/editor.h"
#include "editor/project_files.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/screens.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace tovik::ui {

namespace versoes {

// Builds the sheet that lists the project's stored versions and lets the user go back to one. The
// list is read once, when the sheet is made, and each version becomes a row with its local date,
// its age in words and a button. Pressing the button restores that version through the editor's
// files and then closes the sheet. With no versions to list, a short message takes the place of
// the list.
QDateTime local(TimePoint when) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
}

// "há 5 minutos", "ontem", "há 3 semanas": how long ago, in whole units.
QString relativo(TimePoint when, TimePoint now) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - when).count();
    // Also catches a negative difference, so a version dated ahead of the clock reads "agora"
    // rather than a negative age.
    if (seconds < 60) return "agora";
    auto ha = [](long long n, const char* one, const char* many) {
        return n == 1 ? QString("há 1 %1").arg(one) : QString("há %1 %2").arg(n).arg(many);
    };
    const long long minutes = seconds / 60, hours = minutes / 60;
    if (minutes < 60) return ha(minutes, "minuto", "minutos");
    if (hours < 24) return ha(hours, "hora", "horas");
    // From 24 hours on, calendar dates in local time count, not blocks of 24 hours: Monday 10:00
    // seen on Wednesday 09:00 is 47 hours but gives "há 2 dias".
    const long long days = local(when).date().daysTo(local(now).date());
    if (days <= 1) return "ontem";
    if (days < 7) return ha(days, "dia", "dias");
    // Integer division drops the remainder: 7 to 13 days read "na semana passada", and 20 days
    // give 20 / 7 = 2, "há 2 semanas".
    if (days < 30) return days / 7 == 1 ? QString("na semana passada") : ha(days / 7, "semana", "semanas");
    // A month counts as 30 days, so 59 days still read "no mês passado" and 364 days give "há 12
    // meses".
    if (days < 365) return days / 30 == 1 ? QString("no mês passado") : ha(days / 30, "mês", "meses");
    return days / 365 == 1 ? QString("no ano passado") : ha(days / 365, "ano", "anos");
}

class Linha : public QWidget {
public:
    explicit Linha(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The separator is the bottom pixel line, inset 12 on both sides: in a row 44 high it lies
        // at y = 43.
        p.fillRect(QRect(12, height() - 1, width() - 24, 1), Marca::borda);
    }
};

}  // namespace versoes

// The buttons keep a reference to `ed`, so the editor must outlive the sheet.
QDialog* makeVersionsSheet(Editor& ed, QWidget* parent) {
    using namespace versoes;
    auto* sheet = new Folha("Versões anteriores", 540, parent);
    sheet->setObjectName("versoes");
    sheet->titulo("Versões anteriores");
    sheet->nota("O app guarda uma cópia do projeto a cada 2 minutos de trabalho (as 30 mais novas). Voltar troca "
                "o projeto inteiro pela versão escolhida; Ctrl+Z desfaz.");

    std::vector<ProjectFiles::Version> versions;
    // A project with no file yet, or whose file is no longer on disk, leaves the list empty and so
    // gets the message below.
    if (const auto& file = ed.files().fileURL(); file && file->isFile()) versions = ProjectFiles::versions(file->path());

    if (versions.empty()) {
        auto* empty = new QLabel("Ainda não há versões guardadas deste projeto: a primeira aparece depois da "
                                 "próxima mudança.",
                                 sheet);
        empty->setObjectName("semVersoes");
        empty->setWordWrap(true);
        empty->setFont(sistema(13));
        empty->setStyleSheet(QString("color: %1;").arg(Marca::texto2.name()));
        sheet->coluna()->addWidget(empty);
    } else {
        auto* scroll = new QScrollArea(sheet);
        scroll->setObjectName("lista");
        scroll->setFixedHeight(280);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The selector names the object, so the border and background don't spread to the widgets
        // inside the scroll area.
        scroll->setStyleSheet(QString("QScrollArea#lista { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                  .arg(Marca::fundo.name(), Marca::borda.name()));
        auto* list = new QWidget;
        list->setObjectName("versoesLista");
        list->setStyleSheet(QString("QWidget#versoesLista { background: %1; }").arg(Marca::fundo.name()));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 2, 0, 2);
        rows->setSpacing(0);
        const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
        // Read once so that all rows measure their age from the same instant; the editor's own
        // clock wins over the system's when there is one.
        const TimePoint now = ed.services().clock ? ed.services().clock->now() : std::chrono::system_clock::now();
        for (const ProjectFiles::Version& version : versions) {
            auto* row = new Linha(list);
            row->setObjectName("versao");
            row->setFixedHeight(44);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(12, 0, 10, 0);
            line->setSpacing(10);
            // The quotes in the format keep "de" as literal text; unquoted, its "d" would be
            // replaced by the day number.
            auto* date = new QLabel(brasil.toString(local(version.date), "d 'de' MMM 'de' yyyy, HH:mm"), row);
            date->setObjectName("data");
            date->setFont(sistema(13));
            date->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
            auto* ago = new QLabel(relativo(version.date, now), row);
            ago->setObjectName("quando");
            ago->setFont(sistema(12));
            ago->setStyleSheet(QString("color: %1;").arg(Marca::texto2.name()));
            auto* back = new BotaoDoPainel("Voltar para esta", row);
            back->setObjectName("voltar");
            back->setToolTip("Troca o projeto por esta versão (Ctrl+Z desfaz)");
            // The url is copied because `versions` is gone once this function returns, while the
            // click comes later. With the sheet as context, the connection ends when the sheet is
            // destroyed.
            QObject::connect(back, &QAbstractButton::clicked, sheet, [&ed, sheet, url = version.url] {
                ed.files().restoreVersion(url);
                sheet->accept();
            });
            line->addWidget(date);
            line->addWidget(ago);
            line->addStretch(1);
            line->addWidget(back);
            rows->addWidget(row);
        }
        // Takes up the spare height so a few rows stay at the top: six need 6 * 44 + 4 = 268 and
        // still fit in the 280, a seventh makes the list scroll.
        rows->addStretch(1);
        scroll->setWidget(list);
        sheet->coluna()->addWidget(scroll);
    }
    sheet->fecharNoRodape();
    return sheet;
}

}  // namespace tovik::ui
