#pragma once
// The system's reason for a failed file operation (an errno value) as a short
// Portuguese phrase a user can act on: "o disco está cheio".
#include <filesystem>
#include <string>

namespace tovik {

// Lowercase, without a final stop; a generic phrase for the rare values.
std::string systemReason(int error);

// The same for a file that could not be read: "o arquivo não existe".
std::string readingReason(int error);

// A failed write's sentence with the system's reason and what to do:
// "Não deu para gravar x.mp4: o disco está cheio. Libere espaço ou escolha
// outra pasta."
std::string writeFailure(const std::string& sentence, int error);

// Whether a file lives on one of the kernel's own file systems (/proc, /sys
// and kin): "regular" and empty by their size, yet a read of one may wait for
// ever or fail as a broken disk would. By its open descriptor or its path.
bool kernelFile(int fd);
bool kernelFile(const std::filesystem::path& path);

}  // namespace tovik
