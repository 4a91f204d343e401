/*
 * Finds out whether writing an output would replace a file that is also read, and words the
 * refusal. overwriteProblem first rejects what partials::notAnOutput objects to, then has
 * replacedInput try sameFile on the inputs in order, and the first match goes into the sentence.
 * filesOf gathers such inputs from a project. Nothing is kept between calls, so an answer reflects
 * the disk at that moment.
 */
#include "editor/same_file.h"

#include "document/project.h"
#include "editor/local_media.h"
#include "platform/folders/output_kind.h"

#include <system_error>

namespace tovik {

namespace fs = std::filesystem;

namespace {

// Where the path leads: links of its existing part followed, the rest
// written in its normal form.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    // Neither failure throws: the path is then only normalised as text, so sameFile still gets
    // something to compare.
    if (error) return path.lexically_normal();
    fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

}  // namespace

bool sameFile(const fs::path& a, const fs::path& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code error;
    // An error, as when neither file exists, counts as no match here and leaves the decision to
    // the resolved paths.
    if (fs::equivalent(a, b, error)) return true;  // hard links as well
    return resolved(a) == resolved(b);
}

std::optional<fs::path> replacedInput(const fs::path& output, const std::vector<fs::path>& inputs) {
    for (const fs::path& input : inputs)
        if (sameFile(output, input)) return input;
    return std::nullopt;
}

std::vector<fs::path> filesOf(const Project& project) {
    std::vector<fs::path> files;
    auto visit = [&files](const Url& url) {
        if (url.isFile() && !url.path().empty()) files.emplace_back(url.path());
    };
    eachUrl(project, visit);
    return files;
}

std::string overwriteSentence(std::string_view role, const fs::path& output, const fs::path& input) {
    // The input is named only when its name differs: writing b.mp4 over a.mp4 says "a entrada
    // a.mp4", while two files called a.mp4 in different folders say just "a entrada".
    const std::string written = output.filename().string(), read = input.filename().string();
    return std::string(role) + " " + written + " é o mesmo arquivo que " +
           (written == read ? "a entrada" : "a entrada " + read) +
           ": escolha outro nome, senão a entrada se perde.";
}

std::string projectFileSentence(std::string_view action, const fs::path& target) {
    return "Não dá para " + std::string(action) + " " + target.filename().string() +
           ": é um dos arquivos do projeto, e ele se perderia. Escolha outro nome.";
}

std::optional<std::string> overwriteProblem(std::string_view role, const fs::path& output,
                                            const std::vector<fs::path>& inputs) {
    if (const std::string why = partials::notAnOutput(output); !why.empty())
        return std::string(role) + " " + output.filename().string() + " " + why + ": escolha outro nome.";
    const auto replaced = replacedInput(output, inputs);
    if (!replaced) return std::nullopt;
    return overwriteSentence(role, output, *replaced);
}

}  // namespace tovik
