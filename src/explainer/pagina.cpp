/*
 * Builds the self-contained HTML page that draws a plan, and picks a free file name for the
 * finished movie. The page embeds the fonts as base64, the engine's source and the plan, so it
 * needs no other file once built.
 */
#include "explainer/pagina.h"

#include "document/unicode_text.h"
#include "explainer/engine_source.h"
#include "platform/encoding/base64.h"

#include <fstream>
#include <iterator>
#include <utility>

namespace tovik::Explicativo {

namespace {

// The weights the engine sets its text in, from the packaged family.
const std::pair<int, const char*> kPesos[] = {{500, "Inter-Medium.otf"},
                                              {600, "Inter-SemiBold.otf"},
                                              {700, "Inter-Bold.otf"},
                                              {800, "Inter-ExtraBold.otf"}};
const char* const kPastaDaFonte = "/usr/share/fonts/opentype/inter/";

// The files are read on the first call and the CSS is kept for the whole process; a font installed
// later is not picked up until a restart.
std::string fontes() {
    static const std::string css = [] {
        std::string out;
        for (const auto& [peso, arquivo] : kPesos) {
            std::ifstream in(std::string(kPastaDaFonte) + arquivo, std::ios::binary);
            if (!in) continue;  // the browser falls back to its own sans-serif
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            out += "@font-face{font-family:Figtree;src:url(data:font/otf;base64," + base64::encoded(bytes) +
                   ") format('opentype');font-weight:" + std::to_string(peso) + "}";
        }
        return out;
    }();
    return css;
}

}  // namespace

std::string pagina(const std::string& plano) {
    std::string dados;
    dados.reserve(plano.size());
    // In JSON a less-than sign can stand only inside a string, where the escape means the same
    // character. Without it, a plan text holding a closing script tag would end the script element
    // early.
    for (char c : plano) {
        if (c == '<') dados += "\\u003c";
        else dados += c;
    }
    // The plan is pasted in as a JavaScript expression, so it must be valid JSON. Names in a
    // module are not global, which is why the seek function is hung on window; the page calls it
    // once to draw instant 0.
    return "<!doctype html><html><head><meta charset=\"utf-8\"><style>" + fontes() +
           "html,body{margin:0;width:1080px;height:1920px;overflow:hidden;background:#EFE6D8}</style></head><body>"
           "<div id=\"q\"></div><script type=\"module\">" +
           explainer::engineSource() + "\nconst plano = " + dados +
           ";\nconst q = document.getElementById('q');\nwindow.__tovikSeek = (t) => { q.innerHTML = quadro(plano, t); "
           "};\nwindow.__tovikSeek(0);\n</script></body></html>";
}

std::filesystem::path nomeDoArquivo(const std::string& titulo, const std::filesystem::path& folder,
                                    const std::string& extensao) {
    std::u32string kept;
    for (char32_t c : unicode::decode(titulo)) {
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) continue;
        if (std::u32string_view(U"/:\\?%*|\"<>").find(c) != std::u32string_view::npos) continue;
        // Only kept characters count towards the 60. "Dor: parte 1/2" becomes "Dor parte 12".
        if (kept.size() == 60) break;
        kept.push_back(c);
    }
    std::string base = unicode::encode(kept);
    // A name of only dots and spaces, such as "..", could point at a folder, so the default
    // replaces it.
    if (base.find_first_not_of(" .") == std::string::npos) base = "Explicativo";
    std::filesystem::path candidate = folder / (base + extensao);
    for (int n = 2; std::filesystem::exists(candidate); ++n)
        candidate = folder / (base + " " + std::to_string(n) + extensao);
    return candidate;
}

}  // namespace tovik::Explicativo
