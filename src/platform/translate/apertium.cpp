/*
 * Turns a language pair into a chain of Apertium modes and sends text through it, each mode's
 * output being the next one's input. A caller gets the chain from route and hands it to lines,
 * which joins its input into one text, so a whole batch costs one process per mode, and splits the
 * result again. The modes folder is shared state behind a mutex, used both to check that a mode
 * exists and to run it.
 */
#include "platform/translate/translate.h"

#include "document/tovik_error.h"
#include "platform/translate/child_filter.h"

#include <filesystem>
#include <mutex>

namespace tovik::translate {

namespace {

std::mutex folderMutex;
std::string modesFolder = "/usr/share/apertium/modes";

std::string folder() {
    std::lock_guard lock(folderMutex);
    return modesFolder;
}

// A file system error counts as not installed, since exists then returns false.
bool installed(const std::string& mode) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(folder()) / (mode + ".mode"), error);
}

// The direct Apertium modes between our three languages.
std::optional<std::string> direct(const std::string& from, const std::string& to, const std::string& toRegion) {
    if (from == "pt" && to == "es") return "pt-es";
    if (from == "es" && to == "pt") {
        // The Brazilian mode is taken for any region but "PT", an empty one included, if it is
        // there; otherwise es-pt is named unchecked, and route does the checking.
        if (toRegion != "PT" && installed("es-pt_BR")) return "es-pt_BR";
        return "es-pt";
    }
    if (from == "en" && to == "es") return "eng-spa";
    if (from == "es" && to == "en") return "spa-eng";
    return std::nullopt;
}

// Apertium reads its input as running text; a line break inside a line
// would split it, so each line is kept to one physical line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// A final newline ends the last line and opens no further one: "a\n\nb\n" gives "a", "" and "b",
// and an empty text gives no lines. The count can therefore be compared with the number of lines
// sent.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (start < text.size()) out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string step(const std::string& mode, const std::string& text, const std::atomic<bool>* cancel) {
    // Apertium looks for a "modes" folder inside the one given with -d, hence the parent; -u
    // leaves out the marks on unknown words.
    FilterResult r = runFilter({"apertium", "-d", folder() + "/..", "-u", mode}, text, cancel);
    if (r.status != 0)
        throw TovikError("o Apertium parou com erro",
                         "apertium " + mode + " saiu com " + std::to_string(r.status) + ": " + r.err);
    return r.out;
}

std::string through(const std::vector<std::string>& route, std::string text, const std::atomic<bool>* cancel) {
    for (const auto& mode : route) text = step(mode, text, cancel);
    return text;
}

}  // namespace

void setModesFolder(std::string f) {
    std::lock_guard lock(folderMutex);
    modesFolder = std::move(f);
}

std::vector<std::string> route(const std::string& from, const std::string& to, const std::string& toRegion) {
    std::vector<std::string> modes;
    if (from == to) return modes;
    if (auto mode = direct(from, to, toRegion)) {
        modes = {*mode};
    } else if (from != "es" && to != "es" && direct(from, "es", {}) && direct("es", to, toRegion)) {
        // The region matters only to the second half, as the first ends in Spanish: en to pt with
        // "BR" gives eng-spa, then es-pt_BR if installed, else es-pt.
        modes = {*direct(from, "es", {}), *direct("es", to, toRegion)};
    }
    for (const auto& mode : modes)
        if (!installed(mode)) return {};
    return modes;
}

std::vector<std::string> lines(const std::vector<std::string>& input, const std::vector<std::string>& route,
                               const std::atomic<bool>* cancel) {
    if (input.empty()) return {};
    std::string text;
    // Every line gets its newline, empty ones too, so they keep their place in the output.
    for (const auto& line : input) text += oneLine(line) + "\n";
    std::vector<std::string> out = splitLines(through(route, text, cancel));
    if (out.size() == input.size()) return out;
    // The pairs keep line breaks; should one not, each line goes alone.
    out.clear();
    for (const auto& line : input) {
        // This costs a process per line and mode: three lines over two modes take six runs.
        auto pieces = splitLines(through(route, oneLine(line) + "\n", cancel));
        std::string joined;
        // Pieces are joined into one string, so the output still has one entry per input line.
        for (const auto& p : pieces) joined += (joined.empty() ? "" : " ") + p;
        out.push_back(joined);
    }
    return out;
}

}  // namespace tovik::translate
