#pragma once
// What may be written over: a regular file, or a name that holds nothing
// yet. A rename onto a device, a FIFO or a socket would replace the node
// itself (as root, /dev/null), and writing into one never makes a file, so
// every writer and every place that chooses an output asks here first.
#include <filesystem>
#include <string>

namespace tovik::partials {

// Why `target` cannot be an output, as a Portuguese phrase ("é um
// dispositivo, não um arquivo comum"), or empty when it is a regular file
// (links followed) or nothing is there.
std::string notAnOutput(const std::filesystem::path& target);

}  // namespace tovik::partials
