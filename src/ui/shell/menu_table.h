#pragma once
// The menus as one constant table: title, shortcut and what each item does.
// A window builds its menus from it and binds them to its own editor, so an
// item always acts on the focused window's editor; the two items that need
// no editor (the safe-area guide and the guide reset) act on the shared
// preferences. Shortcuts are QKeySequence texts ("Ctrl+Shift+S").
#include <functional>
#include <string>
#include <vector>

namespace tovik {
class Editor;
}

namespace tovik::ui {

struct MenuItem {
    enum class Kind { action, separator, submenu, check };
    Kind kind = Kind::action;
    std::string title;
    std::string shortcut;
    std::string tip;
    std::function<void(Editor&)> run;  // items that act on an editor
    std::function<void()> alone;       // items that need none
    std::function<bool()> checked;     // check items
    std::vector<MenuItem> items;       // submenus

    static MenuItem action(std::string title, std::string shortcut, std::function<void(Editor&)> run);
    static MenuItem separator();
    static MenuItem submenu(std::string title, std::vector<MenuItem> items);
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
};

// Arquivo, Editar, Visualizar, Inserir, Ajuda. Built once.
const std::vector<Menu>& menuTable();

// What the application adds around the table (the settings window, quitting).
struct AppCommands {
    std::function<void()> openSettings;
    std::function<void()> quit;
};
void setAppCommands(AppCommands commands);
const AppCommands& appCommands();

// The zoom steps of the timeline.
double zoomedIn(double zoom, double duration);
double zoomedOut(double zoom);

}  // namespace tovik::ui
