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
// The build writes the networks the tests use (MERVEX_NETWORKS_DIR, named by
// kind and arguments joined by "-"), so a test run loads no interpreter. Any
// other kind runs the script once per process (loading the onnx module costs
// a third of a CPU-second); later calls write the same bytes again.
inline std::filesystem::path tinyNetwork(const std::filesystem::path& out, const std::vector<std::string>& kind) {
#ifdef MERVEX_NETWORKS_DIR
    std::string name;
    for (const std::string& part : kind) name += (name.empty() ? "" : "-") + part;
    const std::filesystem::path built = std::filesystem::path(MERVEX_NETWORKS_DIR) / (name + ".onnx");
    std::error_code error;
    if (std::filesystem::is_regular_file(built, error)) {
        std::filesystem::copy_file(built, out, std::filesystem::copy_options::overwrite_existing);
        return out;
    }
#endif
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
