// --remover video x y w h output [seconds] [--guardar]: one object removed
// from a whole video, from a box painted on one frame.
#include "app/modes.h"
#include "editor/same_file.h"
#include "document/number_text.h"
#include "document/tovik_error.h"
#include "platform/folders/cache_check.h"
#include "platform/media/asset.h"
#include "tools/removal.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace tovik {

namespace {

namespace fs = std::filesystem;
namespace rm = tools::removal;

// The whole text must be a finite number with a decimal point, whatever the locale. "0,5" stops at
// the comma and is refused, as are an empty text, "1s", "inf" and "nan".
std::optional<double> numberArg(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The shortest text that reads back to the value, with a point.
std::string shortest(double value) {
    // to_chars writes 3.0 as "3", so ".0" is added unless the text already has a point or an
    // exponent.
    char buffer[64];
    std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Seconds for a sentence: "4 s", "2,5 s".
std::string secondsText(double value) {
    // Rounds down to a tenth, so 2.57 becomes "2,5 s". The tiny addition keeps a product that
    // lands just under a whole tenth from losing one.
    std::string text = pointDecimal(std::floor(value * 10 + 1e-9) / 10, 1);
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    std::replace(text.begin(), text.end(), '.', ',');
    return text + " s";
}

}  // namespace

int runRemover(const std::vector<std::string>& args, std::size_t k) {
    const fs::path video = args.at(k + 1);
    std::optional<double> box[4];
    for (int i = 0; i < 4; ++i) box[i] = numberArg(args.at(k + 2 + std::size_t(i)));
    const std::string output = args.at(k + 6);
    if (!box[0] || !box[1] || !box[2] || !box[3]) return printError("A caixa precisa de quatro números.");
    const double x = *box[0], y = *box[1], w = *box[2], h = *box[3];
    // The box is in fractions of the frame, so its far edges count too: x 0.9 with width 0.2
    // reaches 1.1 and is refused.
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > 1 || y + h > 1)
        return printError("A caixa precisa caber no quadro (frações de 0 a 1, largura e altura maiores que 0).");
    double t = 1;
    // The seconds are optional, so the flag may stand in their place; anything else there must be
    // a number.
    if (args.size() > k + 7 && args[k + 7] != "--guardar") {
        const auto at = numberArg(args[k + 7]);
        if (!at || *at < 0) return printError("O momento da remoção precisa ser um número de segundos, 0 ou mais.");
        t = *at;
    }
    const bool keep = std::find(args.begin() + std::ptrdiff_t(k) + 7, args.end(), "--guardar") != args.end();
    // The input is compared as well, because the output path is deleted before the copy at the
    // end.
    if (auto problem = overwriteProblem("A saída", output, {video})) return printError(*problem);

    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    const rm::Folders folders = rm::defaultFolders();
    fs::path copy;
    Remocao removal;
    try {
        // A moment past the end would silently paint on the last frame.
        const media::Asset asset = media::probe(video);
        // The picture's own length is preferred, since the file's may differ from it; the file's
        // serves when the video track gives none.
        const double length = asset.video && asset.video->duration > 0 ? asset.video->duration : asset.duration;
        if (asset.video && t > length)
            return printError("O momento da remoção (" + secondsText(t) + ") fica depois do fim do vídeo (" +
                              secondsText(length) + ").");
        const Image frame = rm::frameAt(video, t);
        const double W = frame.width(), H = frame.height();
        const rm::Box painted{x * W, y * H, w * W, h * H};
        rm::GreyPlane mask(frame.width(), frame.height());
        // Starts round down and ends round up, so a pixel the box only partly covers is masked
        // too. On a frame 1080 wide, x 0.3335 and width 0.1 span 360.18 to 468.18 and mask columns
        // 360 to 468. The end is exclusive, and clamping keeps the loops inside the mask.
        const int x0 = std::clamp(int(std::floor(painted.x)), 0, frame.width());
        const int y0 = std::clamp(int(std::floor(painted.y)), 0, frame.height());
        const int x1 = std::clamp(int(std::ceil(painted.x + painted.w)), 0, frame.width());
        const int y1 = std::clamp(int(std::ceil(painted.y + painted.h)), 0, frame.height());
        for (int row = y0; row < y1; ++row)
            for (int col = x0; col < x1; ++col) mask.at(col, row) = 255;
        auto filler = rm::configuredInpainter([](const std::string& text) { printLine(text); });
        printLine("Reconstruindo o fundo…");
        const rm::Patch patch = rm::makePatch(frame, mask, painted, *filler);
        removal = rm::recordFor(patch, {frame.width(), frame.height()}, t, rm::grain(frame, painted));
        // The patch is saved before the video is processed, because that call receives only the
        // record and the folders, not the patch itself.
        rm::savePatch(patch, removal, folders.patches);
        printLine("remendo em " + shortest(std::round(elapsed() * 10) / 10) + " s; grão " + shortest(*removal.grao));
        copy = rm::processed(video, std::vector<Remocao>{removal}, folders);
    } catch (...) {
        return printFailure(std::current_exception());
    }
    std::error_code error;
    // copy_file refuses a target that exists, so the old output goes first. An output that was not
    // there is no error, and the copy sets the error code afresh, so only its result is tested.
    fs::remove(output, error);
    fs::copy_file(copy, output, error);
    if (error) return printError("Não deu para copiar o vídeo para " + output);
    // The patch, its mask and the cached video go only once the output has been copied. Failures
    // to delete them are ignored, since the result is already in place.
    if (!keep) {
        fs::remove(rm::patchFile(removal, folders.patches), error);
        fs::remove(rm::maskFile(removal, folders.patches), error);
        fs::remove(copy, error);
        cached::forget(copy);
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.0f s", elapsed());
    printLine("removido: " + output + " " + seconds);
    return 0;
}

}  // namespace tovik
