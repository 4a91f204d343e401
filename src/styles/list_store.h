#pragma once
// The small JSON list files of the app folder ("modelos.json",
// "referencias.json"). A window and a command-line run may touch one at the
// same time, so every read and every read-modify-write holds an advisory
// lock on "<file>.lock". A file that exists but does not decode is moved
// aside as "<file>.danificado-<time>" before the next write, never
// overwritten.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tovik::lista {

// The text of `file` under a shared lock; nothing when it is missing, cannot
// be read, or is larger than any list (16 MB: then it is not read at all).
std::optional<std::string> ler(const std::filesystem::path& file);

// What a change writes; with `guardarAntigo`, the file as it was is first
// copied aside (it held records the new text leaves out as damaged).
struct Escrita {
    std::string texto;
    bool guardarAntigo = false;
};

// Creates the folder, takes the exclusive lock, gives `mudar` the current
// text (nothing when missing) and writes its answer atomically. When `mudar`
// throws on the current text (it does not decode), or the file is larger than
// any list, that file is moved aside and `mudar` runs again on nothing. Failures are not reported: the old file
// stays.
void mudar(const std::filesystem::path& file, const std::function<Escrita(const std::optional<std::string>&)>& mudar);

}  // namespace tovik::lista
