#pragma once
// The recent projects of the start screen: a header with the count and, from
// 7 projects on, a search field; a grid of cards (thumbnail of the first
// clip, length, name, how long ago it changed); the no-match line and the
// tip; or, without projects, the empty-state box. A click opens a project;
// the context menu duplicates, renames, reveals or trashes it.
//
// The editor makes the thumbnails off the main thread and keeps them on disk
// (`ProjectFiles::loadCards`). Results reach the grid in batches (one repaint
// per batch, not per picture).
#include "document/progress.h"
#include "editor/project_files.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QDialog;
class QLabel;
class QLineEdit;

namespace tovik {
class Editor;
}  // namespace tovik

namespace tovik::ui {

class ProjectCard;
class CardFlow;

// What the loader found for a project file: its first clip's frame (null
// when it could not be made) and the project's length in seconds, as the
// file was at `written`.
struct CardInfo {
    QImage thumb;
    double duration = 0;
    std::filesystem::file_time_type written{};
};

// "agora", "há 5 minutos", "ontem", "há 3 semanas"… from `date` to `now`.
QString relativeDate(const QDateTime& date, const QDateTime& now);

class ProjectGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxCards = 60;
    ProjectGrid(Editor& ed, QWidget* parent = nullptr);
    ~ProjectGrid() override;

    // Reads the recent projects again; the loader runs again when their
    // number changed (or on the first call).
    void reload();
    // The loader's run for the current list, again (the screen came back).
    void restartLoader();
    // Ends the running loader; what it already found stays.
    void stopLoader();

    // For the screen's tests and the sample mode.
    const std::vector<std::filesystem::path>& recents() const { return recents_; }
    std::vector<ProjectCard*> shownCards() const;
    ProjectCard* cardFor(const std::filesystem::path& file) const;
    QLineEdit* searchField() const { return search_; }
    QDialog* renameDialog() const;
    bool loading() const;
    const std::map<std::filesystem::path, CardInfo>& cards() const { return cards_; }

    // The card menu's actions.
    void open(const std::filesystem::path& file);
    void duplicate(const std::filesystem::path& file);
    void askRename(const std::filesystem::path& file);
    void rename(const std::filesystem::path& file, const QString& name);
    void reveal(const std::filesystem::path& file);
    void trash(const std::filesystem::path& file);

signals:
    // A batch of thumbnails arrived; the loader's run ended.
    void cardsArrived();
    void loaderFinished();

private:
    void rebuild();
    void filter();
    void showMenu(ProjectCard* card, const QPoint& global);

    Editor& ed_;
    std::vector<std::filesystem::path> recents_;
    std::vector<QDateTime> dates_;
    std::map<std::filesystem::path, CardInfo> cards_;
    std::optional<std::size_t> loadedFor_;  // the count the loader last ran for

    QWidget* full_ = nullptr;   // header, grid, no-match line, tip
    QWidget* empty_ = nullptr;  // the empty-state box
    QLabel* count_ = nullptr;
    QLineEdit* search_ = nullptr;
    CardFlow* flow_ = nullptr;
    QLabel* noMatch_ = nullptr;
    QPointer<QDialog> renameDialog_;

    std::optional<CancelToken> stop_;  // of the newest run
    int running_ = 0;                  // runs not ended yet
};

// One project card: painted, no child widgets.
class ProjectCard : public QWidget {
    Q_OBJECT
public:
    ProjectCard(std::filesystem::path file, QString name, QString when, QWidget* parent = nullptr);
    const std::filesystem::path& file() const { return file_; }
    const QString& name() const { return name_; }
    void setInfo(std::optional<CardInfo> info);
    bool hasThumb() const { return info_ && !info_->thumb.isNull(); }
    bool hasLength() const { return info_.has_value(); }
    // The card's height at a given width.
    static int heightFor(int width);

signals:
    void clicked();
    void menuAsked(const QPoint& global);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::filesystem::path file_;
    QString name_;
    QString when_;
    std::optional<CardInfo> info_;
    bool pressed_ = false;
};

}  // namespace tovik::ui
