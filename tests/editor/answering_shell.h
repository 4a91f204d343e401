#pragma once
// A window side whose answers the test sets: the file every open panel
// returns and whether alerts are confirmed. It remembers what was asked.
#include "editor/services.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovik::testing {

class AnsweringShell : public HeadlessShell {
public:
    struct Alert {
        std::string title, message, action;
    };

    std::optional<std::filesystem::path> file;  // answer of every open panel
    bool confirms = false;
    std::vector<std::string> panelTitles;
    std::vector<FileTypes> panelTypes;
    std::vector<Alert> alerts;

    void chooseFile(const std::string& title, const FileTypes& types,
                    ShellAnswer<std::optional<std::filesystem::path>> answer) override {
        panelTitles.push_back(title);
        panelTypes.push_back(types);
        answer(file);
    }
    void confirm(const std::string& title, const std::string& message, const std::string& action,
                 ShellAnswer<bool> answer) override {
        alerts.push_back({title, message, action});
        answer(confirms);
    }
};

}  // namespace tovik::testing
