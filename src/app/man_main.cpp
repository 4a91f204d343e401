// Writes the manual page to standard output; the build installs what it writes.
#include "app/man_page.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string page = tovik::manPage(argc > 1 ? argv[1] : "");
    return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() ? 0 : 1;
}
