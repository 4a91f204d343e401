// The export queue's status in the top bar: progress while a job runs, a
// summary with its few actions once the queue is idle, nothing when empty.
#include "editor/editor.h"
#include "editor/exports.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/screens.h"
#include "ui/shell/desktop_share.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <variant>

namespace tovik::ui {

namespace estado_das_exportacoes {

// Passed by name as the predicate of the searches and counts below, and called directly on single
// jobs.
template <class State>
bool is(const ExportJob& job) {
    return std::holds_alternative<State>(job.state);
}

// Keeps no copy of the queue: every jobsChanged reads the jobs again and sets texts and visibility
// from them. The child widgets belong to their Qt parents, so the raw pointers need no delete, but
// the editor is held by reference and must outlive the view.
class ExportsView : public QWidget {
public:
    ExportsView(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
        setObjectName("exportacoes");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 6, 0);
        row->setSpacing(8);

        barra_ = new QProgressBar(this);
        barra_->setObjectName("progresso");
        // Counts in thousandths, finer than the whole percent in the text, so the bar also moves
        // between two percent steps.
        barra_->setRange(0, 1000);
        barra_->setTextVisible(false);
        barra_->setFixedSize(80, 4);
        barra_->setStyleSheet(QString("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                                  .arg(Marca::campo.name(), Marca::cor.name()));
        texto_ = new QLabel(this);
        texto_->setObjectName("resumo");
        texto_->setFont(sistema(11));
        texto_->setStyleSheet(QString("color: %1;").arg(Marca::texto2.name()));

        mostrar_ = new Atalho("Mostrar no gerenciador de arquivos", this);
        mostrar_->setObjectName("mostrar");
        mostrar_->setToolTip("Abre a pasta com o vídeo exportado");
        // The finished files are collected at the click, so the list matches the queue at that
        // moment.
        connect(mostrar_, &QAbstractButton::clicked, this, [this] { ed_.shell().reveal(feitos()); });
        // The share sheet of the Mac becomes the desktop's own two ways to
        // hand a file on: another application's "open", and a paste.
        compartilhar_ = new Atalho("Compartilhar…", this);
        compartilhar_->setObjectName("compartilhar");
        compartilhar_->setToolTip("Abre o vídeo em outro aplicativo ou copia o arquivo para colar numa conversa, "
                                  "no navegador ou numa pasta");
        menu_ = new QMenu(compartilhar_);
        menu_->setObjectName("menuCompartilhar");
        // Filled each time it is about to open, so its entries follow the jobs finished by then
        // and nothing has to update the menu when the queue changes.
        connect(menu_, &QMenu::aboutToShow, this, [this] { montarMenu(); });
        connect(compartilhar_, &QAbstractButton::clicked, this, [this] {
            menu_->popup(compartilhar_->mapToGlobal(QPoint(0, compartilhar_->height())));
        });
        limpar_ = new Atalho("Limpar", this);
        limpar_->setObjectName("limpar");
        limpar_->setToolTip("Tira este aviso das exportações");
        // Replaces the whole queue with an empty one. The button is hidden while a job runs or
        // waits, so what goes is the finished and failed entries; the exported files are not
        // touched here.
        connect(limpar_, &QAbstractButton::clicked, this, [this] { ed_.exports().setJobs({}); });

        // The running export's stop, as Esc in the studio.
        cancelar_ = new Atalho("Cancelar", this);
        cancelar_->setObjectName("cancelar");
        cancelar_->setToolTip("Para a exportação (Esc); nenhum arquivo fica pela metade");
        connect(cancelar_, &QAbstractButton::clicked, this, [this] { ed_.exports().cancelExports(); });

        row->addWidget(barra_);
        row->addWidget(texto_);
        row->addWidget(cancelar_);
        row->addWidget(mostrar_);
        row->addWidget(compartilhar_);
        row->addWidget(limpar_);
        connect(&ed.exports(), &Exports::jobsChanged, this, [this] { mostrarFila(); });
        // The signal covers only later changes; this first call shows jobs already queued when the
        // view is made and hides the view if there are none.
        mostrarFila();
    }

private:
    // The files of the finished jobs, in queue order.
    std::vector<std::filesystem::path> feitos() const {
        std::vector<std::filesystem::path> files;
        for (const ExportJob& job : ed_.exports().jobs())
            if (is<ExportJob::Done>(job)) files.emplace_back(job.url.path());
        return files;
    }

    void montarMenu() {
        // The menu owns the actions it made, so clearing deletes them together with their
        // connections, and reopening never doubles an entry.
        menu_->clear();
        const std::vector<std::filesystem::path> files = feitos();
        const auto failed = [this](const QString& sentence) { ed_.setNotice(sentence.toStdString()); };
        for (const auto& file : files) {
            const QString name = QString::fromStdString(file.filename().string());
            QAction* open = menu_->addAction(files.size() == 1 ? "Abrir com outro aplicativo…" : "Abrir " + name + " com…");
            open->setObjectName("abrirCom");
            // File and callback are captured by value, because the action fires after this method
            // and its local list are gone.
            connect(open, &QAction::triggered, this, [this, file, failed] { openWithChooser(file, window(), failed); });
        }
        menu_->addSeparator();
        QAction* copy = menu_->addAction(files.size() == 1 ? "Copiar o arquivo" : "Copiar os arquivos");
        copy->setObjectName("copiarArquivo");
        // One action copies all finished files together, from the list as it stood when the menu
        // opened.
        connect(copy, &QAction::triggered, this, [this, files] {
            copyFiles(files);
            ed_.setNotice(files.size() == 1 ? "Vídeo copiado: cole numa conversa, no navegador ou numa pasta."
                                            : "Vídeos copiados: cole numa conversa, no navegador ou numa pasta.");
        });
    }

    // Has two outcomes: a progress display while a job runs or waits, which returns early, and a
    // summary otherwise. Each branch must set every control the other one changes, since the same
    // widgets serve both.
    void mostrarFila() {
        const auto& jobs = ed_.exports().jobs();
        const int total = static_cast<int>(jobs.size());
        // A job queued but not started yet reads as the one about to run,
        // never as a failure.
        auto current = std::find_if(jobs.begin(), jobs.end(), is<ExportJob::Running>);
        // A running job wins even when a waiting one stands before it in the queue; the waiting
        // one is looked for only if none runs.
        if (current == jobs.end()) current = std::find_if(jobs.begin(), jobs.end(), is<ExportJob::Waiting>);
        const bool exporting = current != jobs.end();
        // An empty queue hides the whole view. The code below still runs, but its "0" summary is
        // not seen.
        setVisible(total > 0);
        barra_->setVisible(exporting);
        cancelar_->setVisible(exporting);
        if (exporting) {
            const double progress = std::clamp(current->progress, 0.0, 1.0);
            // The place in the whole queue, counted from 1 and including jobs already finished or
            // failed: the third of five reads "3 de 5".
            const int position = static_cast<int>(current - jobs.begin()) + 1;
            // Cut, not rounded, so the text reaches 100 only at full progress. With 0.996 the text
            // says 99% while the bar stands at 996 of 1000.
            const int percent = static_cast<int>(std::trunc(progress * 100));
            barra_->setValue(static_cast<int>(std::lround(progress * 1000)));
            // A derived movie made before the frames shows as its own step.
            const bool making = !current->step.empty() && current->step != "Exportando";
            // The final % in both patterns has no digit after it, so arg() leaves it as a literal
            // percent sign: step "X", job 2 of 3 at 0.5 gives "X 2 de 3 · 50%".
            texto_->setText(making ? QString("%1 %2 de %3 · %4%")
                                         .arg(QString::fromStdString(current->step))
                                         .arg(position)
                                         .arg(total)
                                         .arg(percent)
                                   : QString("Exportando %1 de %2 · %3%").arg(position).arg(total).arg(percent));
            // Removes the error list that an earlier summary may have left on the label.
            texto_->setToolTip({});
            mostrar_->hide();
            compartilhar_->hide();
            limpar_->hide();
            return;
        }
        // Nothing runs or waits at this point, so every job that is not done is counted as an
        // error. Three jobs with two done read "2 exportado(s), 1 com erro"; three done read "✓ 3
        // exportados", and a single one drops the "s".
        const int done = static_cast<int>(std::count_if(jobs.begin(), jobs.end(), is<ExportJob::Done>));
        texto_->setText(done < total ? QString("%1 exportado(s), %2 com erro").arg(done).arg(total - done)
                                     : QString("✓ %1 exportado%2").arg(done).arg(done == 1 ? "" : "s"));
        QStringList problems;
        for (const ExportJob& job : jobs)
            if (const auto* failed = std::get_if<ExportJob::Failed>(&job.state))
                problems << QString::fromStdString(std::filesystem::path(job.url.path()).filename().string() + ": " + failed->message);
        // One line for each failed job, with its file name and message. Without failures the
        // joined text is empty, which leaves the label with no tooltip.
        texto_->setToolTip(problems.join("\n"));
        texto_->setStyleSheet(QString("color: %1;").arg(Marca::texto2.name()));
        // Showing and sharing need at least one finished file; when all jobs failed, only the
        // clear button remains.
        mostrar_->setVisible(done > 0);
        compartilhar_->setVisible(done > 0);
        // Shown again here because the progress branch hides it.
        limpar_->show();
    }

    Editor& ed_;
    QProgressBar* barra_;
    QLabel* texto_;
    Atalho* mostrar_;
    Atalho* compartilhar_;
    QMenu* menu_;
    Atalho* limpar_;
    Atalho* cancelar_;
};

}  // namespace estado_das_exportacoes

// The parent owns the returned widget; with a null parent, deleting it falls to the caller.
QWidget* makeExportsView(Editor& ed, QWidget* parent) { return new estado_das_exportacoes::ExportsView(ed, parent); }

}  // namespace tovik::ui
