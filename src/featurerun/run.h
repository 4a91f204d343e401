#pragma once
// The scripted run of a video (`--teste` on a recording): one working
// project taken through an ordered table of steps. A step reads its flags
// from the whole argument list, changes the working project (replacing it
// whole with what an engine returns) and prints its report lines. No step
// catches another's error: the first one ends the run with its "ERRO:" line.
#include "document/enums.h"
#include "document/overlay.h"
#include "document/project.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::featurerun {

// What the command line gave the run, read once.
struct Inputs {
    std::vector<std::string> args;  // the whole process argument list
    std::filesystem::path input;    // first positional after --teste
    std::filesystem::path output;   // second
    std::optional<std::filesystem::path> media;  // third, absent when missing or "-"
    std::optional<std::filesystem::path> music;  // fourth, absent when missing or "-"
    std::vector<std::filesystem::path> more;     // further videos
    std::optional<Format> format;                // "--formato"
    bool blur = false;                           // "--desfocado"
    bool sfx = false;                            // "--efeitos"
    std::optional<std::filesystem::path> save;   // "--salvar"

    // Presence: an argument equal to `flag`, anywhere, exact text.
    bool has(std::string_view flag) const;
    // The argument after the first one equal to `flag`; none when absent.
    // Throws TovikError "Falta o valor de <flag>." when the flag is last or
    // followed by another flag.
    std::optional<std::string> arg(std::string_view flag) const;
    // The flag's value as a path, made absolute from the working directory,
    // since every path the run stores becomes a file URL.
    std::optional<std::filesystem::path> path(std::string_view flag) const;
    // The flag's value read as a whole or a decimal number; none when it does not read.
    std::optional<std::int64_t> whole(std::string_view flag) const;
    // A decimal that is not finite ("nan", "inf", "1e999") does not read.
    std::optional<double> number(std::string_view flag) const;
};

// The inputs of `args`, the whole process argument list, whose "--teste"
// stands at `k`: positions after it are the input, the output, the media and
// music ("-" for none) and further videos; paths are made absolute. Every
// flag the run reads a value of is read here once, so one written without
// its value ends the run before any work.
Inputs readInputs(std::vector<std::string> args, std::size_t k);
// The flags of the video course that take a value.
const std::vector<std::string_view>& valueFlags();

// Where report lines go: standard output in the program, a buffer in tests.
using LineSink = std::function<void(std::string_view)>;

struct Run {
    const Inputs& in;
    Project project;                 // the working project
    double uneditedLength = 0;       // Project::duration before the automatic edit
    std::vector<Overlay> broll;      // what the B-roll matching returned, for its report
    bool brollMatched = false;       // the matching ran ("--broll" had a value)
    LineSink sink;

    // One report line: the items joined by one blank.
    void print(const std::vector<std::string>& items) const;
    void print(std::string_view line) const;
};

// A list of texts as the standard print writes an array: ["a", "b \"c\""], [] when empty.
// Quotes, apostrophes and backslashes get a backslash; line feed, carriage
// return, tab and NUL are written \n, \r, \t and \0; other control
// characters are left out.
std::string listForm(const std::vector<std::string>& texts);
// A text from a peer made safe for one report line: line breaks and tabs
// become blanks, other control characters (terminal escapes) are left out.
std::string printable(std::string_view text);
// printf-style formatting with a point as decimal mark, whatever the locale.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

using Step = std::function<QCoro::Task<void>(Run&)>;

}  // namespace tovik::featurerun
