// --explicativo-video script narration output [--sem-legenda]: the finished
// explainer movie, its progress printed a line at a time.
#include "app/modes.h"
#include "editor/same_file.h"
#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "editor/explicativo_render.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tovik {

namespace {

Json scriptFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TovikError("Não deu para ler o roteiro.", path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The reader refuses nesting deep enough to overflow a copy or a walk.
    Json value = parseAnswerText(text, "O roteiro não é um JSON válido.");
    // Valid JSON of another kind, such as a list, counts as an empty script; only an unreadable
    // file or bad JSON throws.
    if (!value.is_object()) return Json::object();
    return value;
}

}  // namespace

QCoro::Task<int> runExplicativoVideo(std::vector<std::string> args, std::size_t k) {
    try {
        const std::filesystem::path output = std::filesystem::absolute(args[k + 3]);
        // Checked before anything is rendered, against both inputs, because the output path is
        // deleted further down.
        if (auto problem = overwriteProblem("A saída", output, {args[k + 1], args[k + 2]})) co_return printError(*problem);
        const Json script = scriptFile(args[k + 1]);
        const auto started = std::chrono::steady_clock::now();
        // The flag counts wherever it stands among the arguments.
        const bool legendas = std::find(args.begin(), args.end(), "--sem-legenda") == args.end();
        // The movie is finished at a path of its own first, so a failed render leaves an earlier
        // output file untouched.
        const std::filesystem::path made =
            Explicativo::fazer(script, args[k + 2], legendas, [](const std::string& line) { printLine(line); });
        std::error_code ignored;
        // An output that does not exist yet is the usual case, so the result is ignored. The
        // removal matters for the copy below, which refuses to replace an existing file.
        std::filesystem::remove(output, ignored);
        std::error_code moved;
        std::filesystem::rename(made, output, moved);
        if (moved) {  // another file system: copy, then drop the original
            std::filesystem::copy_file(made, output, moved);
            // Thrown before the original is removed, so after a failed copy the finished movie is
            // still at its first path.
            if (moved) throw TovikError("Não deu para mover o vídeo para " + output.string() + ".", moved.message());
            std::filesystem::remove(made, ignored);
        }
        // Covers the render and the move, but not the reading of the script.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%.0f s", seconds);
        printLine("explicativo: " + output.string() + " " + elapsed);
    } catch (...) {
        // Errors from the path, script, render and move all end here and become the mode's status.
        co_return printFailure(std::current_exception());
    }
    co_return 0;
}

}  // namespace tovik
