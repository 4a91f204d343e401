#pragma once
// What can happen to a cached file behind the program's back, done to a
// file: other bytes of the same size, cut short, emptied, or grown to 4 GiB
// (a sparse file: no gigabytes are written).
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace tovik::testing {

enum class Damage { scrambled, cut, emptied, grown };

inline constexpr Damage kDamages[] = {Damage::scrambled, Damage::cut, Damage::emptied, Damage::grown};
inline constexpr std::uintmax_t kGrownSize = std::uintmax_t(4) << 30;

inline std::string nameOf(Damage d) {
    switch (d) {
    case Damage::scrambled: return "scrambled";
    case Damage::cut: return "cut";
    case Damage::emptied: return "emptied";
    case Damage::grown: return "grown";
    }
    return "?";
}

inline void damage(const std::filesystem::path& file, Damage how) {
    const std::uintmax_t size = std::filesystem::file_size(file);
    switch (how) {
    case Damage::scrambled: {
        std::mt19937 random(7);
        std::string bytes(size, '\0');
        for (char& c : bytes) c = char(random());
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        break;
    }
    case Damage::cut: std::filesystem::resize_file(file, size / 2); break;
    case Damage::emptied: std::filesystem::resize_file(file, 0); break;
    case Damage::grown: std::filesystem::resize_file(file, kGrownSize); break;
    }
}

}  // namespace tovik::testing
