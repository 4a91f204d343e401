// Writes a whisper model of the base model's dimensions with random weights
// (the program takes only the sizes it offers), for the window tests that
// serve it to the program:  mervex_tiny_whisper FILE
#include "tiny_whisper.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s ARQUIVO\n", argv[0]);
        return 2;
    }
    tovik::testing::writeTinyWhisper(argv[1], tovik::testing::TinyWhisper::base());
    return 0;
}
