// The command line: the input split at NUL bytes is the argument list (the
// program path first). A chosen mode names the first occurrence of its flag
// (the program path is searched too), with the flag's arguments after it.
#include "harnesses.h"

#include "app/mode_table.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tovik::fuzz {

int fuzzModeChoice(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (char c : text(data, size)) {
        if (c == '\0')
            args.emplace_back();
        else
            args.back() += c;
    }
    auto call = chooseMode(args);
    if (call) {
        require(call->k < args.size(), "the flag is one of the arguments");
        require(args[call->k].rfind("--", 0) == 0, "the flag is a flag");
        require(size_t(std::find(args.begin(), args.end(), args[call->k]) - args.begin()) == call->k,
                "the flag's first occurrence counts");
    }
    return 0;
}

}  // namespace tovik::fuzz
