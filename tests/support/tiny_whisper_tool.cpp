// Writes the tests' tiny whisper model to a file, for the window tests that
// serve it to the program:  mervex_tiny_whisper FILE
#include "tiny_whisper.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s ARQUIVO\n", argv[0]);
        return 2;
    }
    tovik::testing::writeTinyWhisper(argv[1]);
    return 0;
}
