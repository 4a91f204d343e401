#pragma once
// The settings libx264 writes into its stream (an SEI message of plain text,
// "x264 - core 164 - H.264/MPEG-4 AVC codec - … - options: cabac=1 … crf=20.0
// … vbv_maxrate=10000 …"): what a movie was really encoded with, read from
// the file's bytes. Empty when the file holds none (not x264's H.264).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tovik::fixture {

inline std::string x264Settings(const std::filesystem::path& movie) {
    std::ifstream in(movie, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::size_t at = bytes.find("x264 - core");
    if (at == std::string::npos) return {};
    const std::size_t options = bytes.find("options: ", at);
    const std::size_t end = bytes.find('\0', at);
    if (options == std::string::npos || options > end) return {};
    return bytes.substr(options + 9, end - options - 9);
}

// One setting's value ("crf" → "20.0"), empty when the settings lack it.
inline std::string x264Setting(const std::string& settings, const std::string& name) {
    const std::string key = name + "=";
    std::size_t at = settings.find(key);
    while (at != std::string::npos && at > 0 && settings[at - 1] != ' ') at = settings.find(key, at + 1);
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size();
    return settings.substr(from, settings.find(' ', from) - from);
}

}  // namespace tovik::fixture
