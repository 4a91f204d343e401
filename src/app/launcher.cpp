// The `mervex` executable users run: a small launcher that starts the
// program (`mervex-app`, beside it) in its own place, with the same
// arguments and process. What the program's allocator must know when it
// starts is decided here, before the program's libraries load.
#include "app/memory_pages.h"
#include "app/mode_output.h"
#include "app/mode_table.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    const std::optional<tovik::ModeCall> call = tovik::chooseMode(args);
    if (call && tovik::wantsHugePages(call->mode)) tovik::startup::askForHugePages();
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path program = tovik::startup::programBeside(error ? std::filesystem::path(argv[0]) : self);
    ::execv(program.c_str(), argv);
    tovik::printError("Não deu para abrir o programa " + program.string() + " (" + std::strerror(errno) +
                      "). Instale o TOVIK Mervex de novo.");
    return 1;
}
