// The `mervex` executable. The window does not exist yet: with no mode flag
// it lists the command-line modes and exits with status 2.
#include <cstdio>

namespace {

constexpr const char* kModes[] = {
    "--roteiro",          "--explicativo-video", "--remover",       "--amostra-explicativo",
    "--amostra-inicio",   "--explicativo-roteiro", "--referencia",  "--lote",
    "--amostras-motion",  "--amostras-legenda",  "--amostras-texto", "--teste",
};

}  // namespace

int main(int, char**) {
    std::printf("TOVIK Mervex\nModos de linha de comando:\n");
    for (const char* mode : kModes) std::printf("  %s\n", mode);
    std::printf("Nenhum modo foi pedido e a janela ainda não está disponível nesta versão.\n");
    return 2;
}
