#pragma once
// Tiny ONNX networks written by tests/support/tiny_onnx.py with Debian's
// python3-onnx (the system interpreter: the module is a Debian package).
#include "platform/media/media_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tovik::testing {

// `kind` and its arguments as tiny_onnx.py takes them; the file is `out`.
// The script is run once per kind in a process (loading the onnx module
// costs most of a CPU-second); later calls write the same bytes again.
inline std::filesystem::path tinyNetwork(const std::filesystem::path& out, const std::vector<std::string>& kind) {
    static std::mutex mutex;
    static std::map<std::vector<std::string>, std::string> written;
    std::lock_guard lock(mutex);
    auto it = written.find(kind);
    if (it == written.end()) {
        std::vector<std::string> argv{"/usr/bin/python3", std::string(MERVEX_SOURCE_DIR) + "/tests/support/tiny_onnx.py"};
        argv.insert(argv.end(), kind.begin(), kind.end());
        argv.push_back(out.string());
        run(argv);
        std::ifstream in(out, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty()) return out;  // the caller's checks name the missing network
        written.emplace(kind, std::move(bytes));
        return out;
    }
    std::ofstream(out, std::ios::binary | std::ios::trunc) << it->second;
    return out;
}

}  // namespace tovik::testing
