#pragma once
// The page that draws an explainer's frames in the headless browser: the
// engine source as a module, the plan as data, and `window.__tovikSeek(t)`
// putting the SVG of instant t in place. The engine's typeface is a packaged
// family read from the system under the engine's family name.
#include <filesystem>
#include <string>

namespace tovik::Explicativo {

std::string pagina(const std::string& plano);

// The movie's file name in `folder`: the title (or "Explicativo") without
// path separators, control characters and the characters file systems
// refuse, cut to 60 characters on a character boundary, then " 2", " 3"…
// until the name is free, and ".mov" (or `extensao`).
std::filesystem::path nomeDoArquivo(const std::string& titulo, const std::filesystem::path& folder,
                                    const std::string& extensao = ".mov");

}  // namespace tovik::Explicativo
