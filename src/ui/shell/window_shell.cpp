/*
 * Asks the user for files, folders, names and confirmations through window-modal dialogs, and
 * hands the result to a callback instead of returning it. Each question first checks that the
 * window still exists and gives the empty answer if not. The callback then goes into a shared
 * Once, held by both the finished and the destroyed handler of the dialog, so the first of the two
 * to run answers and the other is ignored. File panels also share one remembered folder. A dialog
 * is configured and connected before open(), which returns at once.
 */
#include "ui/shell/window_shell.h"

#include "ui/kit/text.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace tovik::ui {

namespace {

// Every answer is given once, also when the window goes away first.
template <class T>
struct Once {
    // May be empty; the call operator checks before using it.
    ShellAnswer<T> answer;
    bool given = false;
    // Not inlined: GCC 12 followed a disengaged optional path through the
    // inlined call and warned of an uninitialised payload it never reads.
    [[gnu::noinline]] void operator()(T value) {
        if (given) return;
        // Set before the callback runs, so a callback that destroys the dialog, and so triggers
        // the destroyed handler, does not get a second answer.
        given = true;
        if (answer) answer(std::move(value));
    }
};

// Where the next panel opens: the folder the last one was in, else the
// user's videos (never the folder the program was started from).
QString& lastFolder() {
    // One folder for all windows, kept for the life of the process. The reference is handed out so
    // that the panels' directoryEntered handlers can write to it.
    static QString folder;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        // A videos folder that is not configured or does not exist falls back to the home folder.
        if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    }
    return folder;
}

QFileDialog* panel(QWidget* window, const QString& title) {
    auto* dialog = new QFileDialog(window, title, lastFolder());
    // Recorded while the user moves about, so the folder is remembered even if the panel is then
    // cancelled.
    QObject::connect(dialog, &QFileDialog::directoryEntered, dialog, [](const QString& folder) { lastFolder() = folder; });
    // Closing deletes the dialog, which fires destroyed after finished. Once absorbs that second
    // call.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The desktop's own dialog where the platform offers one; the offscreen
    // test platform gets Qt's.
    return dialog;
}

std::filesystem::path pathOf(const QString& file) { return std::filesystem::path(file.toStdString()); }

// The fixed answer set by answerSavePanelsWith(), shared by all shells. An empty path means that
// panels open normally.
std::filesystem::path& savePanelAnswer() {
    static std::filesystem::path path;
    return path;
}

using ChosenOnce = Once<std::optional<std::filesystem::path>>;

// A save panel that refuses a file the project reads before it asks whether
// to replace one, and stays open for another name after either.
class SavePanel : public QFileDialog {
public:
    SavePanel(QWidget* window, Shell::SaveRefusal refused)
        : QFileDialog(window, "Salvar", lastFolder()), refused_(std::move(refused)) {
        // The replace question is ours, asked after the refusal.
        setOption(QFileDialog::DontConfirmOverwrite);
    }

    // Runs when the user presses Save. Nothing is accepted until a path reaches
    // QFileDialog::accept(): the refusal is asked first, then the question about replacing. Both
    // boxes are opened without waiting, so this method returns while the panel's result is still
    // undecided.
    void accept() override {
        const QStringList files = selectedFiles();
        // No name, or the name of a folder, is not a file to check, so Qt's own handling decides.
        if (files.isEmpty() || QFileInfo(files.front()).isDir()) return QFileDialog::accept();
        // refused_ is called without a check for empty; savePanel() creates this class only when
        // there is a function to call.
        if (auto why = refused_(pathOf(files.front()))) {
            auto* box = plainWarning("Escolha outro arquivo", *why, this);
            box->setObjectName("recusa");
            box->addButton("OK", QMessageBox::AcceptRole);
            QObject::connect(box, &QMessageBox::finished, this, [this] { again(); });
            box->open();
            return;
        }
        // A name that is still free needs no question.
        if (!QFileInfo::exists(files.front())) return QFileDialog::accept();
        auto* box = plainWarning("Substituir?",
                                 "\"" + QFileInfo(files.front()).fileName().toStdString() +
                                     "\" já existe. Substituir apaga o arquivo que está lá.",
                                 this);
        box->setObjectName("substituir");
        QPushButton* replace = box->addButton("Substituir", QMessageBox::AcceptRole);
        box->addButton("Cancelar", QMessageBox::RejectRole);
        box->setDefaultButton(replace);
        QObject::connect(box, &QMessageBox::finished, this, [this, box, replace] {
            // Calls the base class on purpose: this class's accept() would find the same existing
            // file and ask again.
            if (box->clickedButton() == replace) return QFileDialog::accept();
            // Reached by Cancelar and also when the box is closed without a button.
            again();
        });
        box->open();
    }

private:
    // The desktop's own panel has closed by now: it opens again for another name.
    void again() {
        // Qt's own dialog is still visible at this point, since its accept() was not reached, and
        // needs nothing.
        if (!isVisible()) open();
    }

    Shell::SaveRefusal refused_;
};

QFileDialog* savePanel(QWidget* window, Shell::SaveRefusal refused) {
    // Without a refusal the plain dialog is used, and Qt asks about replacing a file itself.
    QFileDialog* dialog = refused ? new SavePanel(window, std::move(refused)) : new QFileDialog(window, "Salvar", lastFolder());
    QObject::connect(dialog, &QFileDialog::directoryEntered, dialog, [](const QString& folder) { lastFolder() = folder; });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

// Opens `dialog` and answers with its first chosen file, or nothing.
void answerWithOneFile(QFileDialog* dialog, std::shared_ptr<ChosenOnce> once) {
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, once](int result) {
        const QStringList files = dialog->selectedFiles();
        // A cancelled dialog can still report a selection, so the result code is checked as well
        // as the list.
        if (result != QDialog::Accepted || files.isEmpty()) return (*once)(std::nullopt);
        (*once)(pathOf(files.front()));
    });
    // Covers a dialog that is destroyed without finishing, for instance together with its parent
    // window. The lambda holds only the shared Once and does not touch the dialog, which is
    // already being torn down.
    QObject::connect(dialog, &QObject::destroyed, [once] { (*once)(std::nullopt); });
    dialog->open();
}

}  // namespace

// Builds one filter for the accepted types and one for all files. The accepted types come first,
// and that is the filter a panel starts with.
QStringList WindowShell::filters(const FileTypes& types) {
    QStringList patterns;
    auto add = [&](std::initializer_list<const char*> extensions) {
        for (const char* e : extensions) patterns << QString("*.%1").arg(e);
    };
    if (types.movies) add({"mp4", "mov", "m4v", "mkv", "webm", "avi"});
    if (types.pictures) add({"png", "jpg", "jpeg", "heic", "webp", "gif", "tiff"});
    if (types.audio) add({"m4a", "mp3", "wav", "aac", "aiff", "flac", "ogg"});
    for (const std::string& e : types.extensions) {
        QString pattern = QString("*.%1").arg(qtext(e));
        // Skips what a group has already added: movies with the extensions mp4 and srt give the
        // six movie patterns followed by *.srt. The comparison is case-sensitive, so MP4 would be
        // added beside mp4.
        if (!patterns.contains(pattern)) patterns << pattern;
    }
    QStringList out;
    // With no types at all, only the filter for all files is left.
    if (!patterns.isEmpty()) out << QString("Arquivos aceitos (%1)").arg(patterns.join(' '));
    out << "Todos os arquivos (*)";
    return out;
}

void WindowShell::chooseFile(const std::string& title, const FileTypes& types,
                             ShellAnswer<std::optional<std::filesystem::path>> answer) {
    if (!window_) return answer(std::nullopt);
    auto once = std::make_shared<ChosenOnce>(ChosenOnce{std::move(answer)});
    QFileDialog* dialog = panel(window_, qtext(title));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(filters(types));
    answerWithOneFile(dialog, once);
}

void WindowShell::chooseFiles(const std::string& title, const FileTypes& types,
                              ShellAnswer<std::vector<std::filesystem::path>> answer) {
    // An empty list stands for no choice, whether the window is gone, the panel was cancelled or
    // it was destroyed.
    if (!window_) return answer({});
    auto once = std::make_shared<Once<std::vector<std::filesystem::path>>>(Once<std::vector<std::filesystem::path>>{std::move(answer)});
    QFileDialog* dialog = panel(window_, qtext(title));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(filters(types));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, once](int result) {
        std::vector<std::filesystem::path> chosen;
        if (result == QDialog::Accepted)
            for (const QString& f : dialog->selectedFiles()) chosen.push_back(pathOf(f));
        (*once)(std::move(chosen));
    });
    QObject::connect(dialog, &QObject::destroyed, [once] { (*once)({}); });
    dialog->open();
}

void WindowShell::chooseFolder(const std::string& title, const std::string& prompt,
                               ShellAnswer<std::optional<std::filesystem::path>> answer) {
    if (!window_) return answer(std::nullopt);
    auto once = std::make_shared<ChosenOnce>(ChosenOnce{std::move(answer)});
    // The prompt labels the accept button, and also serves as the title when none is given.
    QFileDialog* dialog = panel(window_, qtext(title.empty() ? prompt : title));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    if (!prompt.empty()) dialog->setLabelText(QFileDialog::Accept, qtext(prompt));
    answerWithOneFile(dialog, once);
}

void WindowShell::answerSavePanelsWith(const std::filesystem::path& path) { savePanelAnswer() = path; }

void WindowShell::chooseSaveFile(const std::filesystem::path& folder, const std::string& proposedName,
                                 const FileTypes& types, ShellAnswer<std::optional<std::filesystem::path>> answer) {
    // An empty refusal selects the plain save dialog in savePanel().
    chooseCheckedSaveFile(folder, proposedName, types, {}, std::move(answer));
}

void WindowShell::chooseCheckedSaveFile(const std::filesystem::path& folder, const std::string& proposedName,
                                        const FileTypes& types, SaveRefusal refused,
                                        ShellAnswer<std::optional<std::filesystem::path>> answer) {
    if (!window_) return answer(std::nullopt);
    // The fixed answer comes after the window check and skips everything else: the refusal is not
    // asked, and folder, name and types are not used.
    if (!savePanelAnswer().empty()) return answer(savePanelAnswer());
    auto once = std::make_shared<ChosenOnce>(ChosenOnce{std::move(answer)});
    QFileDialog* dialog = savePanel(window_, std::move(refused));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Replaces the remembered folder the dialog was created with. It comes before selectFile(), so
    // that a bare file name is placed in this folder.
    dialog->setDirectory(qtext(folder.string()));
    dialog->selectFile(qtext(proposedName));
    dialog->setNameFilters(filters(types));
    // Completes a name typed without an extension: with srt first in the list, "legenda" becomes
    // "legenda.srt".
    if (!types.extensions.empty()) dialog->setDefaultSuffix(qtext(types.extensions.front()));
    answerWithOneFile(dialog, once);
}

void WindowShell::confirm(const std::string& title, const std::string& message, const std::string& action,
                          ShellAnswer<bool> answer) {
    if (!window_) return answer(false);
    auto once = std::make_shared<Once<bool>>(Once<bool>{std::move(answer)});
    auto* box = plainWarning(qtext(title), message, window_);
    QPushButton* yes = box->addButton(qtext(action), QMessageBox::AcceptRole);
    box->addButton("Cancelar", QMessageBox::RejectRole);
    box->setDefaultButton(yes);
    // Only the action button means yes. Cancelar, Escape and closing the box all answer false.
    QObject::connect(box, &QMessageBox::finished, box, [box, yes, once](int) { (*once)(box->clickedButton() == yes); });
    QObject::connect(box, &QObject::destroyed, [once] { (*once)(false); });
    box->open();
}

void WindowShell::askText(const std::string& title, const std::string& message, const std::string& initial,
                          const std::string& action, ShellAnswer<std::optional<std::string>> answer) {
    if (!window_) return answer(std::nullopt);
    auto once = std::make_shared<Once<std::optional<std::string>>>(Once<std::optional<std::string>>{std::move(answer)});
    auto* dialog = new QDialog(window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(qtext(title));
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(qtext(title), dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* text = new QLabel(qtext(message), dialog);
    text->setWordWrap(true);
    auto* field = new QLineEdit(qtext(initial), dialog);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(qtext(action), QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancelar", QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(field);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Accepting an empty field answers with an empty string, which callers can tell apart from
    // nullopt for a cancelled question. The field is a child of the dialog and still exists when
    // finished is emitted.
    QObject::connect(dialog, &QDialog::finished, dialog, [field, once](int result) {
        if (result == QDialog::Accepted) return (*once)(field->text().toStdString());
        (*once)(std::nullopt);
    });
    QObject::connect(dialog, &QObject::destroyed, [once] { (*once)(std::nullopt); });
    dialog->resize(360, dialog->sizeHint().height());
    dialog->open();
}

void WindowShell::reveal(const std::vector<std::filesystem::path>& files) {
    if (files.empty()) return;
    // The file manager's own "show items" call selects the files; without
    // it, xdg-open shows the folder of the first one.
    QStringList uris;
    for (const auto& f : files) uris << QUrl::fromLocalFile(qtext(f.string())).toString();
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // The order matters: ShowItems takes the list of URIs first, then a string.
    call << uris << QString();
    // Asked without waiting: a file manager slow to start must not hold the
    // window; its answer (or its silence for 2 s) decides the fallback.
    const QString folder = qtext(files.front().parent_path().string());
    // The application owns the watcher, not the window, so the fallback still works if the window
    // closes before the reply.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, QCoreApplication::instance(), [folder](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        // A timeout counts as an error too, as does a session with no such service.
        if (!done->isError()) return;
        QProcess::startDetached("xdg-open", {folder});
    });
}

void WindowShell::closeWindow() {
    // A normal close request, so the window's own close handling still runs and may refuse it.
    if (window_) window_->close();
}

void WindowShell::endTextEditing() {
    if (!window_) return;
    // Taking the focus away makes a field finish its edit; a QLineEdit, for example, emits
    // editingFinished when it loses focus.
    if (QWidget* focused = window_->focusWidget()) focused->clearFocus();
}

}  // namespace tovik::ui
