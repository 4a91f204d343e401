#pragma once
// Huge pages for the heap of a batch. Where the system gives transparent
// huge pages only to memory that asks for them, glibc's allocator asks only
// when told so by GLIBC_TUNABLES, which it reads once, at the start of a
// process. A batch loads several speech decoders of about 100 MB each and
// reads their language model at random: on 2 MB pages it faults a few
// hundred times instead of a few hundred thousand, and misses the address
// cache far less while it decodes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovik::startup {

// The GLIBC_TUNABLES value that also asks for huge pages, from the current
// one (null when unset); nothing when it already says either way.
std::optional<std::string> tunablesWithHugePages(const char* current);

// Whether the system's setting (the text of
// /sys/kernel/mm/transparent_hugepage/enabled) gives huge pages only to
// memory that asks: with "always" every heap has them already, with "never"
// asking changes nothing.
bool hugePagesOnRequest(std::string_view enabled);

// Asks, in this process's environment, the program about to be started for
// huge pages, when the system gives them on request and nobody said
// otherwise. The allocator reads the setting when a program starts, so the
// launcher asks before it starts the program: asked from within, the
// program would have to start twice, and its start (two hundred libraries
// loaded) is a tenth of a second of the batch's head.
void askForHugePages();

// The program the launcher `launcher` starts: "mervex-app" in its folder.
std::filesystem::path programBeside(const std::filesystem::path& launcher);

}  // namespace tovik::startup
