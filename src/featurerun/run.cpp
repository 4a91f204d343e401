/*
 * Turns the process arguments into one `Inputs` value and shapes the text of the report lines.
 * `readInputs` takes over the list, stops at a flag written without its value, and only then
 * resolves paths and tries the look table, so a bad command line fails early. The lookups of
 * `Inputs` search that same list again at each call. Report text goes through `Run::print` to the
 * sink; `listForm` and `printable` share `controlAt`, so both recognise the same control
 * characters by their UTF-8 bytes.
 */
#include "featurerun/run.h"

#include "document/enums.h"
#include "document/flag_text.h"
#include "document/tovik_error.h"
#include "editor/lut_files.h"
#include "featurerun/flag_names.h"
#include "featurerun/flag_ranges.h"

#include <clocale>
#include <cmath>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace tovik::featurerun {

namespace {

// The C locale, made once: the desktop's locale must not turn points into commas.
locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// How many bytes of a C0 or C1 control character (DEL included) start
// `text` at `i`; 0 when none does.
std::size_t controlAt(std::string_view text, std::size_t i) {
    // Where plain `char` is signed, bytes from 0x80 up are negative and would pass the `< 0x20`
    // test, so every accented letter would count as a control.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return 1;
    // UTF-8 writes U+0080 to U+009F as 0xC2 and a second byte 0x80 to 0x9F. The no-break space,
    // 0xC2 0xA0, therefore gives 0, and so does a 0xC2 that ends the text.
    if (c == 0xc2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9f) return 2;
    }
    return 0;
}

// An empty argument stays empty: it names no file, and std::filesystem
// refuses to make it absolute. A relative path is stored in its normal form
// ("…/sub/../media/a.mp4" as "…/media/a.mp4"): the saved project names its
// files, not the folder the run happened to start in.
std::filesystem::path absolutePath(const std::string& text) {
    if (text.empty()) return {};
    // Normalising works on the text alone: symbolic links are not followed and the file need not
    // exist, which an output path relies on.
    return std::filesystem::absolute(text).lexically_normal();
}

// A look table the run cannot read is refused before any work: the export
// would leave it out, and the run would end in success without the look.
void checkLut(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    std::error_code error;
    // With the error code `exists` does not throw; a path that cannot be queried gives false and
    // is reported as missing.
    if (!std::filesystem::exists(file, error)) throw TovikError("A LUT " + name + " não existe.", file.string());
    try {
        (void)lut::readCube(file);
    } catch (const TovikError& e) {
        std::string why = e.what();
        // The reason lands after a colon in mid-sentence, so its capital goes: "Esse arquivo"
        // becomes "esse arquivo".
        if (why.starts_with("Esse")) why.replace(0, 4, "esse");
        throw TovikError("Não deu para usar a LUT " + name + ": " + why + ".", e.detail());
    }
}

// A missing position and "-" both give none, but an empty argument gives a present, empty path.
std::optional<std::filesystem::path> optionalPath(const std::vector<std::string>& args, std::size_t at) {
    if (at >= args.size() || args[at] == "-") return std::nullopt;
    return absolutePath(args[at]);
}

}  // namespace

bool Inputs::has(std::string_view flag) const {
    for (const auto& a : args)
        if (a == flag) return true;
    return false;
}

std::optional<std::string> Inputs::arg(std::string_view flag) const { return flagValue(args, flag); }

std::optional<std::filesystem::path> Inputs::path(std::string_view flag) const {
    auto value = arg(flag);
    if (!value) return std::nullopt;
    return absolutePath(*value);
}

// A new flag that takes a value belongs here too, or `readInputs` does not notice early that its
// value is missing.
const std::vector<std::string_view>& valueFlags() {
    static const std::vector<std::string_view> flags{
        "--animacao",     "--bilingue",       "--borda",          "--broll",        "--cantos",
        "--espaco",       "--estilo",         "--estilo-texto",   "--filtro",       "--forca",
        "--forma",        "--formato",        "--fundo",          "--girar",        "--gradiente",
        "--idioma",       "--janela-formato", "--janela-girar",   "--layout",       "--legenda-entrada",
        "--legenda-peso", "--legenda-saida",  "--loop",           "--lut",          "--motion",
        "--motion-tema",  "--musica-inicio",  "--narrar",         "--opacidade",    "--peso",
        "--qualidade",
        "--saida",        "--salvar",         "--som",            "--sombra-cor",   "--tela-final",
        "--tempo-entrada", "--tempo-saida",   "--texto-girar",    "--texto-x",      "--traduzir",
        "--transicao",    "--visual",         "--voz-efeito",
    };
    return flags;
}

// None means either an absent flag or an unreadable value; a caller that must tell them apart asks
// `has` or `arg`.
std::optional<std::int64_t> Inputs::whole(std::string_view flag) const {
    auto value = arg(flag);
    return value ? wholeNumber(*value) : std::nullopt;
}

std::optional<double> Inputs::number(std::string_view flag) const {
    auto value = arg(flag);
    return value ? decimalNumber(*value) : std::nullopt;
}

void Run::print(const std::vector<std::string>& items) const {
    std::string line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) line += ' ';
        line += items[i];
    }
    print(std::string_view(line));
}

// Without a sink the line is dropped. The view may point into a local string of the other `print`,
// so a sink that keeps the text must copy it.
void Run::print(std::string_view line) const {
    if (sink) sink(line);
}

std::string listForm(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out += ", ";
        out += '"';
        const std::string& text = texts[i];
        for (std::size_t at = 0; at < text.size(); ++at) {
            const char c = text[at];
            switch (c) {
                case '"': out += "\\\""; break;
                case '\'': out += "\\'"; break;
                case '\0': out += "\\0"; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    // The named escapes must come first, since `controlAt` also matches line feed,
                    // tab and NUL and would drop them.
                    if (const std::size_t n = controlAt(text, at)) {
                        // The loop's own `++at` skips one byte, so a two-byte control needs one
                        // more here.
                        at += n - 1;
                        break;
                    }
                    out += c;
            }
        }
        out += '"';
    }
    return out + "]";
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // Each character gives its own blank, so "a\r\nb" becomes "a", two blanks and "b".
        if (c == '\n' || c == '\r' || c == '\t') {
            out += ' ';
        } else if (const std::size_t n = controlAt(text, at)) {
            at += n - 1;
        } else {
            out += c;
        }
    }
    return out;
}

Inputs readInputs(std::vector<std::string> args, std::size_t k) {
    Inputs in;
    in.args = std::move(args);
    const auto& a = in.args;
    for (std::string_view flag : valueFlags()) (void)in.arg(flag);
    checkFlagValues(in.args);
    // `at` throws when the input or output position is missing, unlike the optional ones below.
    in.input = absolutePath(a.at(k + 1));
    in.output = absolutePath(a.at(k + 2));
    in.media = optionalPath(a, k + 3);
    in.music = optionalPath(a, k + 4);
    // Further videos start at the fifth position, so a run without media or music must hold those
    // places with "-".
    for (std::size_t i = k + 5; i < a.size(); ++i) in.more.push_back(absolutePath(a[i]));
    if (auto format = in.arg("--formato")) in.format = fromRawValue<Format>(*format);
    in.blur = in.has("--desfocado");
    in.sfx = in.has("--efeitos");
    in.save = in.path("--salvar");
    (void)highQualityFlag(in.args);  // a wrong value ends the run before any work
    if (auto table = in.path("--lut")) checkLut(*table);
    checkNames(in);
    return in;
}

std::string format(const char* pattern, ...) {
    // `uselocale` changes the calling thread only, so other threads keep their locale while this
    // one formats.
    const locale_t previous = uselocale(cLocale());
    va_list list;
    va_start(list, pattern);
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and the writing pass reads
    // the original.
    va_copy(copy, list);
    const int size = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string out(size > 0 ? std::size_t(size) : 0, '\0');
    // The extra byte is for the closing NUL, which lands on the string's own terminator: "12.3"
    // has size 4 and is written with room for 5. A failed measurement leaves the result empty.
    if (size > 0) std::vsnprintf(out.data(), out.size() + 1, pattern, list);
    va_end(list);
    uselocale(previous);
    return out;
}

}  // namespace tovik::featurerun
