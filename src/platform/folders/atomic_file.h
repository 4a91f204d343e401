#pragma once
// Files written so that a reader, or a crash, sees the old file or the new
// one and never a mix: the bytes go to a partial of this writer's own
// ("<target>.<pid>-<n>.partial", made exclusively), are flushed to disk and
// renamed into place, so two saves of one file each land whole, the later
// rename last. A failure leaves the old file and removes the partial. Each
// write also removes what crashed writers left: partials that are hard links
// of their own target (killed after linking a new file, before unlinking),
// and partials of its target whose writer is gone, older than a minute.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tovik {

// Throws TovikError "Não deu para salvar <file name>: <the system's reason
// in Portuguese>." with the call and errno text as detail. With `replace` false an existing target is an error
// and stays untouched.
void writeAtomically(const std::filesystem::path& target, std::string_view bytes, bool replace = true);

// Removes what killed writers left in `folder`, and never a partial another
// writer may still be writing: a partial that is a second name of its own
// target (killed between link() and unlink(): the target holds the bytes),
// and a partial of a target `ours` accepts whose writer is gone and that is
// older than a minute, or one with the name earlier versions gave
// ("<target>.partial") older than a minute. A folder of dated copies, whose
// every write has a new name, passes the rule of its names.
void removeLeftovers(const std::filesystem::path& folder,
                     const std::function<bool(const std::string& target)>& ours) noexcept;

// The whole file; throws TovikError "Não deu para abrir <file name>", also
// when it holds more than `maxBytes` (0: any size), before reading it.
std::string readWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes = 0);

}  // namespace tovik
