#pragma once
// The command-line modes and how an argument list picks one. Flags are whole
// arguments, compared exactly. Rows are tried in table order; a row's flag
// counts at its first occurrence only, and applies when enough arguments
// follow it (its arguments are taken by position, whatever they hold).
// A row whose flag is short of arguments is skipped, and later rows may
// still apply.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

enum class Mode {
    roteiro = 1,         // --roteiro topic
    explicativoVideo,    // --explicativo-video script audio output
    remover,             // --remover video x y w h output [time]
    amostraExplicativo,  // --amostra-explicativo script picture
    amostraInicio,       // --amostra-inicio picture [width]
    explicativoRoteiro,  // --explicativo-roteiro subject [business] [word]
    referencia,          // --referencia video
    lote,                // --lote folder video [video …]
    amostrasMotion,      // --amostras-motion picture [claro|preto …]
    amostras,            // --amostras-legenda | --amostras-texto picture
    teste,               // --teste input output [media] [music] [more …]
};

// A mode and the position of its flag in the argument list.
struct ModeCall {
    Mode mode;
    std::size_t k = 0;
    friend bool operator==(const ModeCall&, const ModeCall&) = default;
};

// The mode the arguments ask for (index 0 is the program path), or none.
std::optional<ModeCall> chooseMode(const std::vector<std::string>& args);

// The files the mode writes, by the names its usage gives them ("<saída>",
// "<imagem>"), each with the path written in its place: checked before any
// work, so that a device or a FIFO is never taken for an output.
struct ModeOutput {
    std::string_view name;
    std::string path;
};
std::vector<ModeOutput> outputsOf(const ModeCall& call, const std::vector<std::string>& args);

// Whether the mode's program starts with huge pages for its heap (the
// launcher asks for them, `startup::askForHugePages`): a batch, whose speech
// decoders are loaded and read while the first export waits for them. It
// costs a few tens of megabytes.
bool wantsHugePages(Mode mode);

// Whether `flag` is anywhere in the list, the program path included.
bool hasArgument(const std::vector<std::string>& args, std::string_view flag);

// Every mode's flag with its arguments, in table order (the usage text).
std::vector<std::string> usageLines();

// What a launch that chose no mode does: open the window, print the usage,
// or refuse an option it does not know (never handed to a running window).
struct Launch {
    enum class Kind { window, help, misuse };
    Kind kind = Kind::window;
    std::string sentence;  // why a misuse is refused
    friend bool operator==(const Launch&, const Launch&) = default;
};
// "--help" or "-h" anywhere asks for the usage; any other argument that
// starts with "--" is a misuse: a mode's flag short of arguments, or none.
Launch chooseLaunch(const std::vector<std::string>& args);

// The whole usage text, one line each: the window's launch, then the modes.
std::vector<std::string> usageText();

}  // namespace tovik
