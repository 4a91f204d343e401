#pragma once
// The Editor's `Shell` for one window: file panels and questions as
// window-modal dialogs opened with `open()` (never a nested event loop), the
// desktop's file manager for "show in folder", and the window itself.
#include "editor/services.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>

namespace tovik::ui {

class WindowShell : public Shell {
public:
    explicit WindowShell(QWidget* window) : window_(window) {}

    void chooseFile(const std::string& title, const FileTypes& types,
                    ShellAnswer<std::optional<std::filesystem::path>> answer) override;
    void chooseFiles(const std::string& title, const FileTypes& types,
                     ShellAnswer<std::vector<std::filesystem::path>> answer) override;
    void chooseFolder(const std::string& title, const std::string& prompt,
                      ShellAnswer<std::optional<std::filesystem::path>> answer) override;
    void chooseSaveFile(const std::filesystem::path& folder, const std::string& proposedName, const FileTypes& types,
                        ShellAnswer<std::optional<std::filesystem::path>> answer) override;
    void chooseCheckedSaveFile(const std::filesystem::path& folder, const std::string& proposedName,
                               const FileTypes& types, SaveRefusal refused,
                               ShellAnswer<std::optional<std::filesystem::path>> answer) override;
    void confirm(const std::string& title, const std::string& message, const std::string& action,
                 ShellAnswer<bool> answer) override;
    void askText(const std::string& title, const std::string& message, const std::string& initial,
                 const std::string& action, ShellAnswer<std::optional<std::string>> answer) override;
    void reveal(const std::vector<std::filesystem::path>& files) override;
    bool hasWindow() const override { return !window_.isNull(); }
    void closeWindow() override;
    void endTextEditing() override;

    // The name filter of a panel ("Vídeos (*.mp4 *.mov …)").
    static QStringList filters(const FileTypes& types);
    // End-to-end runs of the built program only: every save panel answers
    // `path` at once instead of opening (empty: panels open again).
    static void answerSavePanelsWith(const std::filesystem::path& path);

private:
    QPointer<QWidget> window_;
};

}  // namespace tovik::ui
