#pragma once
// The windowed application: the look, the first window, the menus' shared
// commands, the keyboard map of each window, the launch argument and the
// files and links a later launch hands over.
#include <string>
#include <vector>

namespace tovik::ui {

// Runs the windows until the user quits; the process's exit status.
int runWindows(int& argc, char** argv, const std::vector<std::string>& args);

// The file named by the launch arguments: the last one, when there are at
// least two and something exists at that path.
std::string launchFile(const std::vector<std::string>& args);

class EditorWindow;
// A new editor window, shown.
EditorWindow* openWindow();

// "Sair": ends the program from any screen. Each window's edit still waiting
// out its pause is written first, and the studio's windows close with the
// program instead of going back to the start screen.
void quitProgram();

// Routes key presses to the keyboard map of the window that receives them.
void installKeyboardMap();

// Qt's own texts (file dialogs, standard buttons) in Brazilian Portuguese,
// like the rest of the window; false when this machine has no translation.
bool installQtTranslations();

}  // namespace tovik::ui
