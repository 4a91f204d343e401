#pragma once
// One window, one Editor. The window owns its editor for its whole life and
// decides only what it shows: the start screen while the project has no
// video, the studio otherwise. It draws its own title strip (frameless, moved
// and resized through the window system), disables its content and shows a
// card while a long operation runs, shows errors in the "Ops" alert, opens
// each sheet while the editor's flag for it is set, and binds the menus and
// the keyboard map to its own editor.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QDialog;
class QKeyEvent;
class QLabel;
class QMenu;
class QMessageBox;
class QStackedWidget;

namespace tovik {
class Editor;
struct EditorServices;
}

namespace tovik::ui {

class EditorWindow : public QWidget {
    Q_OBJECT
public:
    // A window over a new editor made with `services` (the window's shell is
    // put in); the standard services when none are given.
    explicit EditorWindow(QWidget* parent = nullptr);
    explicit EditorWindow(EditorServices services, QWidget* parent = nullptr);
    ~EditorWindow() override;

    Editor& editor() const { return *editor_; }
    std::shared_ptr<Editor> editorRef() const { return editor_; }
    // Every editor window, in opening order.
    static std::vector<EditorWindow*> windows();

    // The height of the title strip: 48 in the studio, 38 on the start screen.
    int barra() const;
    bool showsStudio() const;
    // The menu of the window's menu button (tests drive it).
    QMenu* appMenu() const { return appMenu_; }
    // The sheet open for an editor flag, if any (tests).
    QDialog* openSheet(const char* name) const;
    // Decides a key press for the window's keyboard map; true when handled.
    bool handleKey(QKeyEvent* event);
    // Commits an edit still waiting out its pause and writes the file.
    void flush();

    // While the program quits, closing a studio window closes the window too
    // (otherwise it only closes its project and keeps the window, which
    // would refuse the quit).
    static bool quitting();
    static void setQuitting(bool on);

    // The first size on a screen whose free area is `available`: the usual
    // size, never past that area, never under the window's minimum.
    static constexpr QSize usualFirst{1440, 900};
    static constexpr QSize minimumFirst{1080, 680};
    static QSize firstSize(QSize available);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Tab and Shift+Tab in the studio go through its areas in reading order.
    bool focusNextPrevChild(bool next) override;

private:
    struct Sheet;
    void placeFirst();
    void build();
    void buildMenus();
    void bindSheets();
    void showContent();
    void showBusy();
    void showError();
    void updateTitle();
    void layoutChrome();
    QWidget* makeStudio();
    QWidget* makeStage();
    void updateTimelineHeight();
    // The studio's controls that Tab stops at, in reading order.
    std::vector<QWidget*> focusOrder() const;

    std::shared_ptr<Editor> editor_;
    QStackedWidget* content_ = nullptr;
    QWidget* home_ = nullptr;
    QWidget* studio_ = nullptr;
    QWidget* chrome_ = nullptr;  // window buttons and menu button
    QWidget* busyCard_ = nullptr;
    QLabel* busyLabel_ = nullptr;
    QAbstractButton* busyCancel_ = nullptr;
    QPointer<QMessageBox> alert_;
    QPointer<QWidget> busyOpener_;  // had the focus when the content was greyed for work
    bool busyOpenerRing_ = false;
    QMenu* appMenu_ = nullptr;
    std::vector<QWidget*> grips_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
    // Studio parts that come and go with the enlarged preview and the tab.
    QWidget* rail_ = nullptr;
    QWidget* library_ = nullptr;
    QWidget* inspector_ = nullptr;
    QWidget* timelineArea_ = nullptr;
    // The studio's areas in reading order: top bar, tabs, panel, preview
    // (with its transport), inspector, timeline.
    std::vector<std::vector<QWidget*>> areas_;
    bool studio_shown_ = false;
};

}  // namespace tovik::ui
