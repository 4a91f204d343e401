#pragma once
// Files written so that a reader, or a crash, sees the old file or the new
// one and never a mix: the bytes go to "<target>.partial" (made fresh, a
// stale one from a crash replaced), are flushed to disk and renamed into
// place. A failure leaves the old file and removes the partial. Each write
// also removes the partials of its folder that are hard links of their own
// target (a writer killed after linking a new file, before unlinking).
#include <filesystem>
#include <string>
#include <string_view>

namespace tovik {

// Throws TovikError "Não deu para salvar <file name>: <the system's reason
// in Portuguese>." with the call and errno text as detail. With `replace` false an existing target is an error
// and stays untouched.
void writeAtomically(const std::filesystem::path& target, std::string_view bytes, bool replace = true);

// The whole file; throws TovikError "Não deu para abrir <file name>".
std::string readWholeFile(const std::filesystem::path& file);

}  // namespace tovik
