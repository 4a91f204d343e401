#pragma once
// A file written over one the same run or project reads loses that input:
// an export named like its recording, a link to the project, a project
// saved under the video's name. Every writer of a file chosen by the user
// or a command line asks here first.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

struct Project;

// Whether `a` and `b` name one file once links are followed: the same path
// written relative or absolute, a symbolic or a hard link. A path that does
// not exist yet is compared by where it would be.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// The first of `inputs` that writing `output` would replace; none when it
// replaces none.
std::optional<std::filesystem::path> replacedInput(const std::filesystem::path& output,
                                                   const std::vector<std::filesystem::path>& inputs);

// Every local file the project reads: its video, clips, media, music,
// pictures and looks (each file URL it holds).
std::vector<std::filesystem::path> filesOf(const Project& project);

// The sentence that refuses to write `output` over `input`: `output`'s
// role leads it ("A saída", "O projeto de --salvar").
std::string overwriteSentence(std::string_view role, const std::filesystem::path& output,
                              const std::filesystem::path& input);

// The window's sentence refusing to write `target`, a file of the open
// project: `action` says what was asked ("exportar para").
std::string projectFileSentence(std::string_view action, const std::filesystem::path& target);

// The sentence refusing `output`, named by `role`, when it is one of
// `inputs` or no regular file (a device, a FIFO, a folder); none when it
// is a regular file or a new name that is none of them.
std::optional<std::string> overwriteProblem(std::string_view role, const std::filesystem::path& output,
                                            const std::vector<std::filesystem::path>& inputs);

}  // namespace tovik
