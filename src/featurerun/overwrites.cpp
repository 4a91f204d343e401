/*
 * Gathers the paths a run reads and throws when a path it is going to write is one of them. The
 * command line's files come first, then the project's when one is given. The output is checked
 * before the saved project, and the first problem found ends the check.
 */
#include "featurerun/overwrites.h"

#include "document/tovik_error.h"
#include "editor/same_file.h"

namespace tovik::featurerun {

namespace fs = std::filesystem;

std::vector<fs::path> namedInputs(const Inputs& in) {
    std::vector<fs::path> files{in.input};
    if (in.media) files.push_back(*in.media);
    if (in.music) files.push_back(*in.music);
    files.insert(files.end(), in.more.begin(), in.more.end());
    if (auto table = in.path("--lut")) files.push_back(*table);
    constexpr std::string_view picture = "imagem:";
    // The prefix alone names no file and is skipped. With `/v` as the working directory,
    // "imagem:a/../b.png" adds `/v/b.png`.
    if (auto background = in.arg("--fundo"); background && background->starts_with(picture) &&
                                             background->size() > picture.size())
        files.push_back(fs::absolute(background->substr(picture.size())).lexically_normal());
    return files;
}

void refuseOverwrites(const Inputs& in, const Project* project) {
    std::vector<fs::path> inputs = namedInputs(in);
    if (project) {
        const std::vector<fs::path> used = filesOf(*project);
        inputs.insert(inputs.end(), used.begin(), used.end());
    }
    if (auto problem = overwriteProblem("A saída", in.output, inputs)) throw TovikError(*problem, in.output.string());
    if (!in.save) return;
    if (auto problem = overwriteProblem("O projeto de --salvar", *in.save, inputs))
        throw TovikError(*problem, in.save->string());
    // Neither written path is in `inputs`, so the checks above cannot catch the two being the same
    // file.
    if (sameFile(*in.save, in.output))
        throw TovikError("O projeto de --salvar e a saída são o mesmo arquivo (" + in.output.filename().string() +
                             "): escolha um nome para cada um.",
                         in.output.string());
}

}  // namespace tovik::featurerun
