// The files a project names that are not at their place: one row each with
// "Procurar…", shown while the editor holds the project waiting for them.
// The checks and the opening are the editor's; the rows follow its list.
#include "editor/editor.h"
#include "editor/project_files.h"
#include "ui/kit/brand.h"
#include "ui/kit/buttons.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/screens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace tovik::ui {

namespace {

QLabel* rotulo(const QString& text, const char* name, int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);  // names come from a file
    label->setWordWrap(true);
    label->setFont(sistema(size));
    label->setStyleSheet(QString("color: %1;").arg(color.name()));
    return label;
}

// One missing file: its role and name, where the project had it, and either
// its "Procurar…" or where it was found; a refused choice says why below.
QWidget* linha(Editor& ed, const ProjectFiles::Missing& file, std::size_t index, QWidget* parent) {
    namespace fs = std::filesystem;
    auto* row = new QWidget(parent);
    row->setObjectName("linhaFaltando");
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(12, 8, 10, 8);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // A file recorded as /videos/praia/mar.mp4 shows "mar.mp4" beside its role and "/videos/praia"
    // in the line below. Once found, that line shows the whole new path instead.
    const QString name = QString::fromStdString(fs::path(file.path).filename().string());
    texts->addWidget(rotulo(QString::fromStdString(file.role) + " · " + name, "nome", 13, Marca::texto, row));
    const QString where = file.found ? "Encontrado em " + QString::fromStdString(*file.found)
                                     : "Estava em " + QString::fromStdString(fs::path(file.path).parent_path().string());
    // One line, cut at the row's edge: a deep folder must not crowd the row.
    QLabel* place = rotulo(where, "lugar", 11, Marca::texto2, row);
    // Undoes the wrapping that rotulo() turns on. The Ignored policy then lets the layout make the
    // label narrower than its text, and the tooltip keeps the full text readable.
    place->setWordWrap(false);
    place->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    place->setToolTip(where);
    texts->addWidget(place);
    line->addLayout(texts, 1);
    // A found file gets a caption in place of the button, so its row offers no second choice.
    if (file.found) {
        line->addWidget(rotulo("Encontrado", "encontrado", 12, Marca::texto2, row), 0, Qt::AlignVCenter);
    } else {
        auto* find = new BotaoDoPainel("Procurar…", row);
        find->setObjectName("procurar");
        find->setToolTip("Escolha onde o arquivo está agora");
        // The index is the file's position in the editor's list. It stays right because fill()
        // rebuilds the rows whenever that list is announced as changed. The editor is held by
        // reference and must outlive the row.
        QObject::connect(find, &QAbstractButton::clicked, row, [&ed, index] { ed.files().procurar(index); });
        line->addWidget(find, 0, Qt::AlignVCenter);
    }
    column->addLayout(line);
    // The refusal is added to the outer column, so it runs under both the texts and the button. It
    // is tested apart from found and does not depend on it.
    if (file.refusal) column->addWidget(rotulo(QString::fromStdString(*file.refusal), "recusado", 12, Marca::perigo, row));
    return row;
}

}  // namespace

QDialog* makeMissingSheet(Editor& ed, QWidget* parent) {
    auto* sheet = new Folha("Arquivos que faltam", 560, parent);
    sheet->setObjectName("faltando");
    sheet->titulo("Arquivos que faltam");
    sheet->nota("Estes arquivos do projeto não estão mais onde estavam. Mostre onde cada um está agora com "
                "Procurar…: o app confere se é o mesmo arquivo antes de usá-lo.");

    auto* list = new QWidget(sheet);
    list->setObjectName("faltandoLista");
    // The selector names this one widget. Without it the border and background would also apply to
    // the rows and labels inside.
    list->setStyleSheet(QString("QWidget#faltandoLista { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(Marca::fundo.name(), Marca::borda.name()));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 2, 0, 2);
    rows->setSpacing(0);
    sheet->coluna()->addWidget(list);

    auto* rodape = new QHBoxLayout;
    rodape->setContentsMargins(0, 4, 0, 0);
    auto* cancel = new BotaoDoPainel("Cancelar", sheet);
    cancel->setObjectName("cancelar");
    cancel->setToolTip("Volta sem abrir o projeto");
    QObject::connect(cancel, &QAbstractButton::clicked, sheet, &QDialog::reject);
    auto* without = new BotaoPrincipal("Abrir sem eles", sheet);
    without->setObjectName("abrirSem");
    // The click neither accepts nor rejects the dialog; it only asks the editor to go on without
    // the files.
    QObject::connect(without, &QAbstractButton::clicked, sheet, [&ed] { ed.files().openWithoutMissing(); });
    rodape->addWidget(cancel);
    rodape->addStretch(1);
    rodape->addWidget(without);
    sheet->coluna()->addLayout(rodape);

    // Runs once while the sheet is built and again on each missingChanged. It captures the widgets
    // as plain pointers, which is sound because they live as long as the sheet that is the
    // connection's context.
    auto fill = [&ed, sheet, rows, list, without] {
        const auto& missing = ed.files().missing();
        // With no project waiting there is nothing to list, and the rows already drawn stay as
        // they are.
        if (!missing) return;
        // The old rows go first; otherwise each change would add a second set below them, with
        // outdated indexes in their buttons.
        esvaziar(rows);
        for (std::size_t i = 0; i < missing->files.size(); ++i) rows->addWidget(linha(ed, missing->files[i], i, list));
        // Music, overlaid media and pictures can wait; the videos cannot.
        const bool canWait = std::none_of(missing->files.begin(), missing->files.end(),
                                          [](const ProjectFiles::Missing& m) { return m.needed && !m.found; });
        // With a needed video and a song both missing, the button is off. Once the video is found
        // it turns on, though the song is still missing. An empty list also leaves it on.
        without->setEnabled(canWait);
        without->setToolTip(canWait ? "Abre o projeto; o que falta fica de fora até voltar ao lugar"
                                    : "A gravação e os trechos de vídeo são necessários para abrir o projeto");
        // The first fill() runs before the sheet is shown and leaves its height alone. Later ones
        // must set it, since a refusal line or a changed row alters the height needed.
        if (sheet->isVisible()) {
            QVBoxLayout* column = sheet->coluna();
            // Lays the new rows out now instead of at a later event, so the height read next takes
            // them into account.
            column->activate();
            // Wrapped labels need more height the narrower they are, so the height is asked for at
            // the sheet's present width. The plain size hint serves when nothing in the column
            // wraps.
            sheet->setFixedHeight(column->hasHeightForWidth() ? column->totalHeightForWidth(sheet->width())
                                                              : column->totalSizeHint().height());
        }
    };
    fill();
    QObject::connect(&ed.files(), &ProjectFiles::missingChanged, sheet, fill);
    return sheet;
}

}  // namespace tovik::ui
