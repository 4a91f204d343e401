/*
 * Builds the frameless editor window around one Editor and keeps what it shows in step with that
 * editor's signals. build() makes the start page, the chrome and the sheets, connects the signals,
 * then calls the same handlers once to show the first state; the studio page waits until a project
 * has a source. Sheets and editor state drive each other: a change of state opens a dialog, and a
 * finished dialog writes the state back. Closing passes through closeEvent, which may close just
 * the project or wait for an export. Keys enter through handleKey, and Tab follows an order
 * computed from the studio's areas.
 */
#include "ui/shell/editor_window.h"
#include "ui/shell/slider_hold.h"
#include "editor/timeline.h"

#include "editor/account.h"
#include "editor/exports.h"
#include "editor/editor.h"
#include "editor/keyboard_map.h"
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "editor/templates.h"
#include "ui/captions/style_gallery.h"
#include "ui/properties/properties.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/preferences.h"
#include "ui/kit/text.h"
#include "ui/player/canvas_layer.h"
#include "ui/player/player_view.h"
#include "ui/player/preview_player.h"
#include "ui/screens.h"
#include "ui/shell/application.h"
#include "ui/shell/entries.h"
#include "ui/shell/key_positions.h"
#include "ui/shell/menu_table.h"
#include "ui/shell/window_shell.h"
#include "ui/timeline/timeline_view.h"
#include "ui/timeline/tool_strip.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace tovik::ui {

namespace {

// Heights of the title strip with and without a project open. barra() chooses between them; the
// strip centres the window buttons and takes the presses that move the window.
constexpr int kStudioBar = 48;
constexpr int kHomeBar = 38;
// Thickness of the resize strips along the edges, and the side of the square at a corner.
constexpr int kGrip = 5;

// The editor windows that exist, in order of creation: the constructor adds a window and the
// destructor removes it. The list is created at first use, so it does not depend on the order in
// which statics are initialised.
std::vector<EditorWindow*>& registry() {
    static std::vector<EditorWindow*> windows;
    return windows;
}


// The close, minimise and zoom buttons of the frameless window.
class WindowButton : public QAbstractButton {
public:
    WindowButton(std::string symbol, const QString& name, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)) {
        setAccessibleName(name);
        setToolTip(name);
        setFixedSize(20, 20);
        // Repaints the button when the pointer enters or leaves; paintEvent chooses its colours
        // from underMouse() and would otherwise show a stale state.
        setAttribute(Qt::WA_Hover);
        // A click here leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool hot = underMouse();
        const bool danger = symbol_ == "xmark" && hot;
        p.setPen(Qt::NoPen);
        p.setBrush(danger ? Marca::perigo : hot ? Marca::bordaForte : Marca::campo);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        QColor glyph = hot ? QColor(Qt::white) : Marca::texto2;
        p.drawPixmap(QPointF(3, 3), Icons::pixmap(symbol_, 14, glyph, devicePixelRatioF()));
    }

private:
    std::string symbol_;
};

// The edges and corners a frameless window is resized by.
class Grip : public QWidget {
public:
    Grip(Qt::Edges edges, QWidget* window) : QWidget(window), edges_(edges) {
        const bool horizontal = edges == Qt::LeftEdge || edges == Qt::RightEdge;
        const bool vertical = edges == Qt::TopEdge || edges == Qt::BottomEdge;
        // Opposite corners share a diagonal cursor: top-left and bottom-right take one, and the
        // two remaining corners fall through to the other.
        setCursor(horizontal ? Qt::SizeHorCursor
                  : vertical ? Qt::SizeVerCursor
                  : (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
                      ? Qt::SizeFDiagCursor
                      : Qt::SizeBDiagCursor);
    }
    // Edge strips stop kGrip short of the corners, so they do not overlap the corner squares. In
    // an 800 by 600 window the left strip is 5 wide and 590 high starting at y = 5, and the
    // bottom-right square starts at (795, 595).
    void place(const QSize& s) {
        const int w = s.width(), h = s.height();
        QRect r;
        if (edges_ == Qt::LeftEdge) r = {0, kGrip, kGrip, h - 2 * kGrip};
        else if (edges_ == Qt::RightEdge) r = {w - kGrip, kGrip, kGrip, h - 2 * kGrip};
        else if (edges_ == Qt::TopEdge) r = {kGrip, 0, w - 2 * kGrip, kGrip};
        else if (edges_ == Qt::BottomEdge) r = {kGrip, h - kGrip, w - 2 * kGrip, kGrip};
        else r = {edges_ & Qt::LeftEdge ? 0 : w - kGrip, edges_ & Qt::TopEdge ? 0 : h - kGrip, kGrip, kGrip};
        setGeometry(r);
        // layoutChrome() raises the window buttons before it places the grips, so the grips end up
        // above both the page and the buttons.
        raise();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The window system carries out the resize from here on. There is no QWindow until the
        // widget has a native window, hence the test.
        if (QWindow* handle = window()->windowHandle()) handle->startSystemResize(edges_);
        event->accept();
    }

private:
    Qt::Edges edges_;
};

// The card over the window while a long operation runs.
class BusyCard : public QWidget {
public:
    explicit BusyCard(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(10);
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);  // indeterminate
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        bar->setStyleSheet(QString("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                   "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                               .arg(Marca::campo.name(), Marca::cor.name()));
        label = new QLabel(this);
        label->setFont(sistema(13, QFont::Medium));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        // Work that can stop (a download) offers it here; Esc does the same.
        cancel = new BotaoDoPainel("Cancelar", this);
        cancel->setObjectName("cancelarTrabalho");
        cancel->hide();
        layout->addWidget(bar);
        layout->addWidget(label);
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
        setMinimumWidth(260);
        setMaximumWidth(440);
    }
    // Public because the window fills in the text, connects the button and decides when the button
    // is shown.
    QLabel* label;
    QAbstractButton* cancel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor material = Marca::superficie2;
        material.setAlphaF(0.96);
        p.setPen(QPen(Marca::bordaForte, 1));
        p.setBrush(material);
        // The half-pixel inset centres the 1-pixel outline on whole pixels, so it stays sharp and
        // is not cut off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// Paints a panel surface with hairlines on chosen edges.
class Surface : public QWidget {
public:
    Surface(QColor fill, Qt::Edges lines, QWidget* parent) : QWidget(parent), fill_(fill), lines_(lines) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), fill_);
        p.setPen(Marca::borda);
        if (lines_ & Qt::LeftEdge) p.drawLine(0, 0, 0, height());
        // The last column is width() - 1; a line drawn at width() would fall outside the widget.
        // The bottom line follows the same rule.
        if (lines_ & Qt::RightEdge) p.drawLine(width() - 1, 0, width() - 1, height());
        if (lines_ & Qt::TopEdge) p.drawLine(0, 0, width(), 0);
        if (lines_ & Qt::BottomEdge) p.drawLine(0, height() - 1, width(), height() - 1);
    }

private:
    QColor fill_;
    Qt::Edges lines_;
};

// A field the user can type into holds the focus. A hidden, disabled or
// read-only one does not count: keys typed there would go nowhere.
bool editingText(QWidget* focused) {
    if (!focused || !focused->isVisible() || !focused->isEnabled()) return false;
    if (auto* line = qobject_cast<QLineEdit*>(focused)) return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(focused)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focused)) return !plain->isReadOnly();
    // A spin box holds the focus on behalf of its inner line edit, so the QLineEdit test above
    // does not catch it.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focused)) return !spin->isReadOnly();
    return false;
}

}  // namespace

// One sheet bound to one flag of the editor.
struct EditorWindow::Sheet {
    // The pointer is kept, not the text, so the name must outlive the sheet, as a string literal
    // does.
    const char* name;
    std::function<bool()> isOpen;
    std::function<void()> close;  // writes the flag back
    std::function<QDialog*()> make;
    // Turns null by itself once the dialog is deleted, which lets the next opening make a new one.
    QPointer<QDialog> dialog;
};

// Starts from the standard services but gives the window a newly made player.
EditorWindow::EditorWindow(QWidget* parent)
    : EditorWindow(
          [] {
              EditorServices s = EditorServices::standard();
              s.player = std::make_shared<PreviewPlayer>();
              return s;
          }(),
          parent) {}

// The order of these steps matters: the shell needs the window, the editor needs the shell, and
// build() reads the editor. A shell already present in `services` is replaced by one tied to this
// window. The window deletes itself once a close is accepted, so it must be created with new.
EditorWindow::EditorWindow(EditorServices services, QWidget* parent) : QWidget(parent) {
    services.shell = std::make_shared<WindowShell>(this);
    editor_ = Editor::create(std::move(services));
    registry().push_back(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setMinimumSize(minimumFirst);
    placeFirst();
    setAcceptDrops(true);
    // A click on anything that takes no focus of its own gives it to the
    // window: a text field that was being edited lets the keys go back to
    // the keyboard map.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Marca::fundo);
    setPalette(pal);
    holdSlidersAsOneStep();
    build();
    warmInspectorAfterFirstPaint(this, *editor_);
}

namespace {
// Shared by the editor windows. quitProgram() sets it around the quit request, and closeEvent
// reads it to tell the end of the program from an ordinary close.
bool quittingNow = false;
}

bool EditorWindow::quitting() { return quittingNow; }
void EditorWindow::setQuitting(bool on) { quittingNow = on; }

// Width and height are limited separately, and the minimum is applied last, so it wins even where
// the free area is smaller. An empty area, as when no screen is known, gives the usual size.
QSize EditorWindow::firstSize(QSize available) {
    if (available.isEmpty()) return usualFirst;
    return usualFirst.boundedTo(available).expandedTo(minimumFirst);
}

void EditorWindow::placeFirst() {
    // On a small screen the usual size would leave Exportar and the
    // inspector past its edge; the free area (without the desktop's panels)
    // bounds it, and the window opens in its middle.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = shown ? shown->availableGeometry() : QRect();
    resize(firstSize(area.size()));
    // The offset is half the spare room but not below zero: a window 1100 wide in an area 1000
    // wide starts at the area's left edge, not 50 pixels before it, so the window buttons stay
    // reachable.
    if (!area.isEmpty())
        move(area.topLeft() + QPoint(std::max(0, (area.width() - width()) / 2),
                                     std::max(0, (area.height() - height()) / 2)));
}

EditorWindow::~EditorWindow() {
    // Leaves the list first, so code that runs during the teardown does not find a half-destroyed
    // window. The pages are deleted by hand because QWidget would delete its children after this
    // class's members, the editor pointer among them, are gone.
    std::erase(registry(), this);
    // Panels refer to the editor: they go before it does.
    delete content_;
    content_ = nullptr;
}

// Returns a copy, so a caller can go through it while windows close and the registry changes.
std::vector<EditorWindow*> EditorWindow::windows() { return registry(); }

int EditorWindow::barra() const { return showsStudio() ? kStudioBar : kHomeBar; }

// A project counts as open when it has a source. The page shown, the height of the title strip and
// the meaning of a close all follow from this.
bool EditorWindow::showsStudio() const { return editor_->project().source.has_value(); }

// Runs once, from the constructor. layoutChrome() touches the pages, the window buttons, the grips
// and the busy card without testing them, so they must exist before showContent() is called near
// the end.
void EditorWindow::build() {
    content_ = new QStackedWidget(this);
    home_ = makeHome(*editor_, content_);
    content_->addWidget(home_);

    chrome_ = new QWidget(this);
    auto* chromeRow = new QHBoxLayout(chrome_);
    chromeRow->setContentsMargins(0, 0, 0, 0);
    chromeRow->setSpacing(8);
    auto* close = new WindowButton("xmark", "Fechar", chrome_);
    auto* minimise = new WindowButton("minus", "Minimizar", chrome_);
    auto* zoom = new WindowButton("plus", "Maximizar", chrome_);
    // Goes through QWidget::close() and so through closeEvent, which gives this button and Ctrl+W
    // the same rules.
    connect(close, &QAbstractButton::clicked, this, &QWidget::close);
    connect(minimise, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(zoom, &QAbstractButton::clicked, this, [this] { isMaximized() ? showNormal() : showMaximized(); });
    auto* menuButton = new BotaoIcone("line.3.horizontal", "Menu", "Menu", chrome_);
    chromeRow->addWidget(close);
    chromeRow->addWidget(minimise);
    chromeRow->addWidget(zoom);
    chromeRow->addSpacing(4);
    chromeRow->addWidget(menuButton);
    chrome_->adjustSize();

    // Ctrl+W closes the window, which in the studio closes the project.
    auto* closing = new QAction("Fechar", this);
    closing->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    closing->setShortcutContext(Qt::WindowShortcut);
    connect(closing, &QAction::triggered, this, &QWidget::close);
    addAction(closing);

    appMenu_ = new QMenu(this);
    buildMenus();
    connect(menuButton, &QAbstractButton::clicked, this, [this, menuButton] {
        appMenu_->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height() + 4)));
    });

    busyCard_ = new BusyCard(this);
    // The card is held as a plain widget because its type is local to this source file. The cast
    // holds because the line above has just made a BusyCard.
    busyLabel_ = static_cast<BusyCard*>(busyCard_)->label;
    busyCancel_ = static_cast<BusyCard*>(busyCard_)->cancel;
    busyCard_->hide();
    connect(busyCancel_, &QAbstractButton::clicked, this, [this] { editor_->cancelWork(); });

    // Four edges, then four corners. The single edges are wrapped in Qt::Edges because the list
    // needs one type and the combined values already have it.
    for (Qt::Edges edges : {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
                            Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
                            Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge})
        grips_.push_back(new Grip(edges, this));

    // The signals report changes, not the present state, so the handlers are also called by hand
    // below, after the connections are in place.
    Editor* ed = editor_.get();
    connect(ed, &Editor::projectChanged, this, &EditorWindow::showContent);
    connect(ed, &Editor::busyChanged, this, &EditorWindow::showBusy);
    connect(ed, &Editor::errorChanged, this, &EditorWindow::showError);
    connect(&ed->files(), &ProjectFiles::fileURLChanged, this, &EditorWindow::updateTitle);
    bindSheets();
    showContent();
    showBusy();
    updateTitle();
    // Each new window confirms the account with the backend once; a failure
    // keeps the cached state (a refused session has signed out already).
    ed->account().link().renovar();
}

void EditorWindow::buildMenus() {
    // The actions hold the editor weakly: the menu does not keep it alive, and an action's `run`
    // is skipped if the editor is gone.
    std::weak_ptr<Editor> weak = editor_;
    // A std::function because the lambda calls itself for submenus. Capturing by reference is
    // enough: the function is used within this method, and the actions' own handlers capture
    // copies.
    std::function<void(QMenu*, const std::vector<MenuItem>&)> fill = [&](QMenu* menu, const std::vector<MenuItem>& items) {
        menu->setToolTipsVisible(true);
        for (const MenuItem& item : items) {
            switch (item.kind) {
            case MenuItem::Kind::separator: menu->addSeparator(); break;
            case MenuItem::Kind::submenu: fill(menu->addMenu(qtext(item.title)), item.items); break;
            case MenuItem::Kind::action:
            case MenuItem::Kind::check: {
                QAction* action = menu->addAction(qtext(item.title));
                if (!item.shortcut.empty()) {
                    // Portable text reads the table's key names the same way whatever language
                    // Qt's own texts are in.
                    action->setShortcut(QKeySequence(qtext(item.shortcut), QKeySequence::PortableText));
                    action->setShortcutContext(Qt::WindowShortcut);
                    addAction(action);  // the shortcut works while the menu is closed
                }
                if (!item.tip.empty()) action->setToolTip(qtext(item.tip));
                if (item.kind == MenuItem::Kind::check) {
                    action->setCheckable(true);
                    // An item with no `checked` function starts unticked; the test also avoids
                    // calling an empty function.
                    action->setChecked(item.checked && item.checked());
                    // The preference can change from outside the menu, so the tick is read again
                    // whenever it does. The same signal refreshes the check items of the whole
                    // menu.
                    connect(&Preferences::shared(), &Preferences::areaSeguraChanged, action,
                            [action, checked = item.checked] { action->setChecked(checked && checked()); });
                }
                connect(action, &QAction::triggered, this, [weak, run = item.run, alone = item.alone] {
                    // `alone` takes precedence over `run` and needs no editor.
                    if (alone) return alone();
                    if (auto ed = weak.lock(); ed && run) run(*ed);
                });
                break;
            }
            }
        }
    };
    for (const Menu& menu : menuTable()) fill(appMenu_->addMenu(qtext(menu.title)), menu.items);
}

// Ties each dialog to a piece of editor state. Code that wants a sheet changes the state, the
// change signal creates the dialog, and the dialog's finished signal puts the state back. The
// `close` functions test the state before they write it, which stops the two sides from calling
// each other without end.
void EditorWindow::bindSheets() {
    Editor* ed = editor_.get();
    Sheets* flags = &ed->sheets();
    // Binds one boolean of Sheets, given as pointers to its getter, setter and change signal, to
    // the function that makes its dialog.
    auto flag = [this, flags](const char* name, bool (Sheets::*get)() const, void (Sheets::*set)(bool),
                              void (Sheets::*changed)(), std::function<QDialog*()> make) {
        auto sheet = std::make_unique<Sheet>();
        sheet->name = name;
        sheet->isOpen = [flags, get] { return (flags->*get)(); };
        sheet->close = [flags, get, set] {
            // When clearing the flag is what closed the dialog, the flag is already false here and
            // is not written a second time.
            if ((flags->*get)()) (flags->*set)(false);
        };
        sheet->make = std::move(make);
        // This pointer stays valid as sheets_ grows: the vector moves the unique_ptr, while the
        // Sheet stays where it is on the heap.
        Sheet* raw = sheet.get();
        sheets_.push_back(std::move(sheet));
        connect(flags, changed, this, [this, raw] {
            if (raw->isOpen() && !raw->dialog) {
                QDialog* dialog = raw->make();
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->setWindowModality(Qt::WindowModal);
                raw->dialog = dialog;
                connect(dialog, &QDialog::finished, this, [raw] { raw->close(); });
                // open() returns at once, unlike exec(), so the signal that raised the flag
                // finishes normally and the outcome comes through `finished`.
                dialog->open();
            } else if (!raw->isOpen() && raw->dialog) {
                raw->dialog->close();
            }
        });
    };
    flag("recorder", &Sheets::recorderOpen, &Sheets::setRecorderOpen, &Sheets::recorderOpenChanged,
         [this, ed] { return makeRecorderSheet(*ed, this); });
    flag("narration", &Sheets::narrationOpen, &Sheets::setNarrationOpen, &Sheets::narrationOpenChanged,
         [this, ed] { return makeNarrationSheet(*ed, this); });
    flag("explicativo", &Sheets::explicativoOpen, &Sheets::setExplicativoOpen, &Sheets::explicativoOpenChanged,
         [this, ed] { return makeExplicativoSheet(*ed, this); });
    flag("shortcuts", &Sheets::shortcutsOpen, &Sheets::setShortcutsOpen, &Sheets::shortcutsOpenChanged,
         [this] { return makeShortcutsSheet(this); });
    flag("versions", &Sheets::versionsOpen, &Sheets::setVersionsOpen, &Sheets::versionsOpenChanged,
         [this, ed] { return makeVersionsSheet(*ed, this); });
    flag("login", &Sheets::loginOpen, &Sheets::setLoginOpen, &Sheets::loginOpenChanged,
         [this, ed] { return makeLoginSheet(*ed, this); });
    flag("instagram", &Sheets::instagramOpen, &Sheets::setInstagramOpen, &Sheets::instagramOpenChanged,
         [this, ed] { return makeAgendarSheet(*ed, this); });
    flag("referencias", &Sheets::referenciasOpen, &Sheets::setReferenciasOpen, &Sheets::referenciasOpenChanged,
         [this, ed] { return makeReferencesSheet(*ed, this); });
    flag("box", &Sheets::boxOpen, &Sheets::setBoxOpen, &Sheets::boxOpenChanged,
         [this, ed] { return makeBoxSheet(*ed, this); });
    flag("exportar", &Sheets::exportarOpen, &Sheets::setExportarOpen, &Sheets::exportarOpenChanged,
         [this, ed] { return makeExportSheet(*ed, this); });
    flag("remover", &Sheets::removerOpen, &Sheets::setRemoverOpen, &Sheets::removerOpenChanged,
         [this, ed] { return makeRemoverScreen(*ed, this); });
    // The reference sheet is bound to a value, not a flag.
    auto referencia = std::make_unique<Sheet>();
    referencia->name = "referencia";
    referencia->isOpen = [ed] { return ed->templates().referencia() != nullptr; };
    referencia->close = [ed] {
        if (ed->templates().referencia()) ed->templates().setReferencia(nullptr);
    };
    referencia->make = [this, ed] { return makeReferenceSheet(*ed, this); };
    Sheet* raw = referencia.get();
    sheets_.push_back(std::move(referencia));
    connect(&ed->templates(), &Templates::referenciaChanged, this, [this, raw] {
        if (raw->dialog) raw->dialog->close();
        if (raw->isOpen()) {
            QDialog* dialog = raw->make();
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::WindowModal);
            raw->dialog = dialog;
            connect(dialog, &QDialog::finished, this, [this, raw, dialog] {
                if (raw->dialog == dialog) raw->close();
            });
            dialog->open();
        }
    });
    // The missing-files list is bound to the project waiting for them;
    // closing it cancels the opening.
    auto faltando = std::make_unique<Sheet>();
    faltando->name = "faltando";
    faltando->isOpen = [ed] { return ed->files().missing() != nullptr; };
    faltando->close = [ed] {
        // The user closing the list cancels the opening. When the list has gone by itself,
        // missing() is already null and nothing is cancelled.
        if (ed->files().missing()) ed->files().cancelMissing();
    };
    faltando->make = [this, ed] { return makeMissingSheet(*ed, this); };
    Sheet* missing = faltando.get();
    sheets_.push_back(std::move(faltando));
    connect(&ed->files(), &ProjectFiles::missingChanged, this, [this, missing] {
        if (missing->isOpen() && !missing->dialog) {
            QDialog* dialog = missing->make();
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::WindowModal);
            missing->dialog = dialog;
            connect(dialog, &QDialog::finished, this, [missing, dialog] {
                // A dialog that is no longer the one on record cancels nothing.
                if (missing->dialog == dialog) missing->close();
            });
            dialog->open();
        } else if (!missing->isOpen() && missing->dialog) {
            missing->dialog->close();
        }
    });
}

// Finds a sheet's dialog by name, comparing the text and not the pointers. Null means either an
// unknown name or a sheet without a dialog at the moment.
QDialog* EditorWindow::openSheet(const char* name) const {
    for (const auto& sheet : sheets_)
        if (std::string_view(sheet->name) == name) return sheet->dialog;
    return nullptr;
}

QWidget* EditorWindow::makeStage() {
    auto* stage = new QWidget(content_);
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(16, 12, 16, 2);
    auto* preview = new PlayerView(*editor_, stage);
    new CanvasLayer(*editor_, preview);
    layout->addWidget(preview, 1);
    // Keeps the preview from being squeezed away by the panels on both sides.
    stage->setMinimumWidth(240);
    return stage;
}

// Places the top bar across the full width, with the rail below it at the left. To the right of
// the rail, the library, the stage over its transport, and the inspector stand side by side above
// the timeline. showContent() calls this once and keeps the page for later projects.
QWidget* EditorWindow::makeStudio() {
    Editor& ed = *editor_;
    auto* studio = new QWidget(content_);
    warmGalleriesAfterFirstPaint(studio);
    auto* column = new QVBoxLayout(studio);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* topBar = makeTopBar(ed, studio);
    column->addWidget(topBar);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    rail_ = makeRail(ed, studio);
    row->addWidget(rail_);
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    auto* panels = new QHBoxLayout;
    panels->setSpacing(0);
    library_ = makeLibrary(ed, studio);
    panels->addWidget(library_);
    auto* stageColumn = new QVBoxLayout;
    stageColumn->setSpacing(0);
    QWidget* stage = makeStage();
    stage->setObjectName("palco");
    stageColumn->addWidget(stage, 1);
    QWidget* transport = makeTransport(ed, studio);
    transport->setObjectName("transporte");
    stageColumn->addWidget(transport);
    // The stretch of 1 gives this column the spare width, so it is the preview that grows with the
    // window.
    panels->addLayout(stageColumn, 1);
    inspector_ = new Surface(Marca::superficie, Qt::LeftEdge, studio);
    inspector_->setObjectName("areaDoInspetor");
    inspector_->setFixedWidth(Inspector::largura);
    auto* inspectorLayout = new QVBoxLayout(inspector_);
    inspectorLayout->setContentsMargins(1, 0, 0, 0);  // the surface's left line shows
    inspectorLayout->addWidget(new Inspector(ed, inspector_));
    panels->addWidget(inspector_);
    right->addLayout(panels, 1);
    timelineArea_ = new Surface(Marca::superficie, Qt::TopEdge, studio);
    timelineArea_->setObjectName("areaDaTimeline");
    auto* timelineLayout = new QVBoxLayout(timelineArea_);
    timelineLayout->setContentsMargins(0, 0, 0, 0);
    timelineLayout->setSpacing(0);
    timelineLayout->addWidget(makeToolStrip(ed, timelineArea_));
    timelineLayout->addWidget(new TimelineView(ed, timelineArea_), 1);
    right->addWidget(timelineArea_);
    row->addLayout(right, 1);
    column->addLayout(row, 1);
    // The order in which Tab visits the studio, read by focusOrder(); the stage and the transport
    // share one place. A panel missing from this list has its controls visited after those of the
    // listed areas.
    areas_ = {{topBar}, {rail_}, {library_}, {stage, transport}, {inspector_}, {timelineArea_}};

    // Recomputes the visibility of the panels from both conditions at once, so it does not matter
    // which signal came first. The big preview leaves the top bar, the stage and the transport;
    // the library also needs a current `aba`.
    auto arrange = [this] {
        const Editor& e = *editor_;
        const bool big = e.timeline().bigPreview();
        rail_->setVisible(!big);
        library_->setVisible(!big && e.aba().has_value());
        inspector_->setVisible(!big);
        timelineArea_->setVisible(!big);
    };
    connect(&ed.timeline(), &Timeline::bigPreviewChanged, studio, arrange);
    connect(&ed, &Editor::abaChanged, studio, arrange);
    connect(&ed, &Editor::projectChanged, studio, [this] { updateTimelineHeight(); });
    arrange();
    updateTimelineHeight();
    return studio;
}

void EditorWindow::updateTimelineHeight() {
    // There is no timeline until the studio page has been made.
    if (!timelineArea_) return;
    const Project& p = editor_->project();
    // With no lanes this stays at -1, which the line after the loop turns into one row.
    int highest = -1;
    for (const auto& [id, lane] : p.lanes()) highest = std::max(highest, lane);
    // The highest lane number decides, not the number of lanes in use: a single clip on lane 2
    // gives three rows. Beyond four the area stops growing.
    const int lanes = std::clamp(highest + 1, 1, 4);
    // Music adds its row after the limit, so five is the largest count. Three lanes with music
    // make four rows: 34 + 168 + 128 = 330 pixels; one lane without music gives 204.
    const int n = lanes + (p.music ? 1 : 0);
    // The tool strip (34) over the timeline, which gets 42 per row beyond the clip and caption rows, plus 128.
    timelineArea_->setFixedHeight(34 + 42 * n + 128);
}

void EditorWindow::showContent() {
    const bool studio = showsStudio();
    // The studio is built the first time a project needs it and is reused afterwards.
    if (studio && !studio_) {
        studio_ = makeStudio();
        content_->addWidget(studio_);
    }
    // Read before the page is switched. A project change that stays in the studio gives false, so
    // a field being typed in keeps the focus.
    const bool changed = content_->currentWidget() != (studio ? studio_ : home_);
    content_->setCurrentWidget(studio ? studio_ : home_);
    // Focus leaving the hidden page would land on the next field of the
    // studio, where the shortcuts would take it for typing.
    if (changed && studio) setFocus(Qt::OtherFocusReason);
    // The title strip's height differs between the two pages, so the window buttons have to be
    // centred again.
    layoutChrome();
}

// The order of steps matters: the focused control is noted before the content is disabled, since
// disabling takes the focus away, and gets it back after the content is enabled, since a disabled
// control cannot take it. The content still being enabled marks the start of the work, so a later
// change of the message does not overwrite the noted control.
void EditorWindow::showBusy() {
    const auto& busy = editor_->busy();
    // The greyed content lets go of the focus; when the work ends, the
    // control that started it takes it back.
    if (busy && content_->isEnabled()) {
        // Only a control of the content: none may have the focus while a
        // sheet's answer starts the work.
        busyOpener_ = content_->isAncestorOf(focusWidget()) ? focusWidget() : nullptr;
        busyOpenerRing_ = comAnel(busyOpener_);
    }
    content_->setEnabled(!busy);
    if (!busy && busyOpener_) {
        devolverFoco(busyOpener_, busyOpenerRing_);
        busyOpener_ = nullptr;
    }
    busyCard_->setVisible(busy.has_value());
    // Set before the card is sized below, so that the card has room for the button when it is
    // shown.
    busyCancel_->setVisible(editor_->cancellable());
    // The greyed content lets go of the keys: Esc reaches the window's map.
    if (editor_->cancellable()) setFocus(Qt::OtherFocusReason);
    if (busy) {
        // A new message can change the card's size, so the card is fitted and centred again each
        // time.
        busyLabel_->setText(QString::fromStdString(*busy));
        busyCard_->adjustSize();
        busyCard_->move((width() - busyCard_->width()) / 2, (height() - busyCard_->height()) / 2);
        busyCard_->raise();
    }
}

// Keeps at most one alert up: a cleared error closes it, a new error replaces its text, and a box
// is made when none is open.
void EditorWindow::showError() {
    const auto& error = editor_->error();
    if (!error) {
        if (alert_) alert_->close();
        return;
    }
    if (alert_) {
        setPlainWarningText(alert_, *error);
        return;
    }
    auto* box = plainWarning("Ops", *error, this);
    box->addButton(QMessageBox::Ok);
    alert_ = box;
    std::weak_ptr<Editor> weak = editor_;
    connect(box, &QMessageBox::finished, this, [weak] {
        // Dismissing the box clears the error. If clearing the error is what closed the box, there
        // is nothing left to do.
        if (auto ed = weak.lock(); ed && ed->error()) ed->setError(std::nullopt);
    });
    box->open();
}

// Shows the file's name without folder or extension, so "/videos/aula.txt" gives "aula". A project
// with no file, or with a URL that is not a file, shows the program's name.
void EditorWindow::updateTitle() {
    const auto& file = editor_->files().fileURL();
    QString title = "TOVIK Mervex";
    if (file && file->isFile()) title = QString::fromStdString(std::filesystem::path(file->path()).stem().string());
    setWindowTitle(title);
}

// Places the parts that no layout manages. The order of raising sets the stacking: the window
// buttons go above the page, the grips above the buttons, and a visible busy card on top.
void EditorWindow::layoutChrome() {
    content_->setGeometry(rect());
    chrome_->adjustSize();
    // Centres the buttons in the title strip: if they are 30 high, y is 9 in the studio's strip of
    // 48 and 4 in the start page's strip of 38.
    chrome_->move(14, (barra() - chrome_->height()) / 2);
    chrome_->raise();
    for (QWidget* grip : grips_) static_cast<Grip*>(grip)->place(size());
    if (busyCard_->isVisible()) {
        busyCard_->move((width() - busyCard_->width()) / 2, (height() - busyCard_->height()) / 2);
        busyCard_->raise();
    }
}

void EditorWindow::resizeEvent(QResizeEvent*) { layoutChrome(); }

// Whether a press moves the window depends on the page: one at y = 40 does so in the studio, but
// falls below the strip on the start page.
void EditorWindow::mousePressEvent(QMouseEvent* event) {
    // An unhandled press in the title strip moves the window.
    if (event->button() == Qt::LeftButton && event->position().y() < barra()) {
        if (QWindow* handle = windowHandle()) handle->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void EditorWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().y() < barra()) {
        isMaximized() ? showNormal() : showMaximized();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void EditorWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) layoutChrome();
}

// Called before a close and on the way out of the program, so an edit still waiting to be
// committed is not lost.
void EditorWindow::flush() { editor_->flushPendingCommit(); }

// From the studio it takes two closes to be rid of the window: the first is refused and closes the
// project, the next finds the start page and goes on to the export check. The flush comes first
// because it is needed on every path.
void EditorWindow::closeEvent(QCloseEvent* event) {
    // In the studio the close button closes the project and keeps the
    // window; on the start screen it closes the window.
    flush();
    // The project step is skipped while quitting, because refusing the event would stop the
    // program from ending.
    if (showsStudio() && !quitting()) {
        event->ignore();
        editor_->files().closeProject();
        return;
    }
    // A running export is waited for under the busy card, and the window
    // (or the program) goes when it ends: cut short by the exit, it would
    // leave its movie half made and the editor behind it never ended.
    if (editor_->exports().exporting()) {
        event->ignore();
        // The window may be destroyed before the export ends; the pointer is null by then and no
        // close is attempted.
        QPointer<EditorWindow> self(this);
        // Noted now because quitProgram() clears the flag as soon as its quit request returns,
        // before the export's callback runs.
        const bool quit = quitting();
        editor_->exports().whenDone([self, quit] {
            // Refusing the close called off the quit, so it has to be started again from the
            // beginning.
            if (quit) quitProgram();
            else if (self) self->close();
        });
        return;
    }
    event->accept();
}

void EditorWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Having URLs is enough to enter; which of them can be used is settled in dropEvent, which
    // refuses the drop if none can.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void EditorWindow::dropEvent(QDropEvent* event) {
    std::vector<Url> urls = droppedFiles(*event->mimeData());
    if (urls.empty()) {
        event->ignore();
        return;
    }
    editor_->files().drop(urls);
    event->acceptProposedAction();
}

// True tells KeyRouter to stop the press here; false lets it go on to the focused widget.
bool EditorWindow::handleKey(QKeyEvent* event) {
    // A control the keyboard moved to works its own keys (Space presses a
    // button); the preview, the timeline and a clicked control leave them
    // to the shortcuts.
    if (controleUsaTecla(focusWidget(), event->key())) return false;
    KeyPress press;
    press.key = usKeyAt(event->nativeScanCode(), event->key());
    press.modifiers = event->modifiers();
    // Typing does not stop the press at this point: the map is told about it and decides.
    press.editingText = editingText(focusWidget());
    return KeyboardMap::handle(*editor_, press);
}

// Lists the studio's Tab stops in the order of areas_. It uses studio_ without testing it, so the
// caller must make sure the page exists, as focusNextPrevChild does.
std::vector<QWidget*> EditorWindow::focusOrder() const {
    std::vector<std::pair<std::size_t, QWidget*>> ranked;
    // The focus chain is a ring, so the walk ends when it comes back to the window.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        // Leaves out the start page and the window's own controls, as well as panels that are
        // hidden, such as the library under the big preview.
        if (!studio_->isAncestorOf(w) || !w->isVisibleTo(this) || !w->isEnabled()) continue;
        // A widget with a focus proxy hands its focus to another one, so listing it would make Tab
        // stop twice at the same control.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || qobject_cast<QScrollArea*>(w)) continue;
        // areas_.size() stands for "not found yet" and also ends the search below after a match. A
        // control in the inspector gets rank 4; one outside the six areas keeps rank 6 and sorts
        // last.
        std::size_t rank = areas_.size();
        for (std::size_t i = 0; i < areas_.size() && rank == areas_.size(); ++i)
            for (QWidget* area : areas_[i])
                if (area == w || area->isAncestorOf(w)) rank = i;
        ranked.emplace_back(rank, w);
    }
    // The focus chain keeps each area's controls in the order they were
    // made; a panel made again later joins the chain's end, its area does not.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QWidget*> order;
    for (const auto& [rank, w] : ranked) order.push_back(w);
    return order;
}

// Qt calls this for Tab and Shift+Tab. The start page, and content disabled by running work, keep
// Qt's usual order.
bool EditorWindow::focusNextPrevChild(bool next) {
    if (!studio_ || content_->currentWidget() != studio_ || !content_->isEnabled())
        return QWidget::focusNextPrevChild(next);
    const std::vector<QWidget*> order = focusOrder();
    // False tells Qt that there was no control to move to.
    if (order.empty()) return false;
    const auto n = order.size();
    const auto at = std::find(order.begin(), order.end(), focusWidget());
    // Used when the focus is on none of the stops, for example on the window itself: Tab then
    // begins at the first and Shift+Tab at the last.
    std::size_t i = next ? 0 : n - 1;
    // Adding n - 1 steps back by one without taking the unsigned index below zero. With five
    // stops, going back from 0 gives (0 + 4) % 5 = 4, and going forward from 4 gives (4 + 1) % 5 =
    // 0.
    if (at != order.end()) i = (std::size_t(at - order.begin()) + (next ? 1 : n - 1)) % n;
    QWidget* target = order[i];
    // The reason lets the control know that it was reached from the keyboard and not by a click.
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A control below a panel's fold scrolls into view.
    for (QWidget* w = target->parentWidget(); w && w != this; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) scroll->ensureWidgetVisible(target);
    return true;
}

}  // namespace tovik::ui
