#pragma once
// Tiny ONNX networks written by tests/support/tiny_onnx.py with Debian's
// python3-onnx (the system interpreter: the module is a Debian package).
#include "platform/media/media_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tovik::testing {

// `kind` and its arguments as tiny_onnx.py takes them; the file is `out`.
inline std::filesystem::path tinyNetwork(const std::filesystem::path& out, const std::vector<std::string>& kind) {
    std::vector<std::string> argv{"/usr/bin/python3", std::string(MERVEX_SOURCE_DIR) + "/tests/support/tiny_onnx.py"};
    argv.insert(argv.end(), kind.begin(), kind.end());
    argv.push_back(out.string());
    run(argv);
    return out;
}

}  // namespace tovik::testing
