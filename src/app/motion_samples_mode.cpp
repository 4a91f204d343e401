// --amostras-motion picture [claro|preto] [janela]: one still of every
// motion template's sample, side by side, for reviewing the page's looks
// without opening the program.
#include "app/modes.h"
#include "motion/motion.h"
#include "platform/draw/canvas.h"
#include "platform/log/log.h"
#include "platform/media/picture_file.h"

#include <exception>

namespace tovik {

namespace {

// Seconds into each template's sample at which its still is taken.
double stripMoment(MotionTemplate kind) {
    // Without a default case, the compiler can warn when a new template has no moment of its own;
    // the return below covers such a value.
    switch (kind) {
    case MotionTemplate::title: return 2.0;
    case MotionTemplate::list: return 4.8;
    case MotionTemplate::steps: return 5.8;
    case MotionTemplate::quote: return 5.4;
    case MotionTemplate::number: return 4.4;
    case MotionTemplate::cta: return 1.6;
    }
    return 2.0;
}

}  // namespace

int runAmostrasMotion(const std::vector<std::string>& args, std::size_t k) {
    std::optional<MotionTheme> theme;
    // The search starts after the picture's path and stops at the first theme word, so "claro
    // preto" gives the light theme.
    for (std::size_t i = k + 2; i < args.size() && !theme; ++i) {
        if (args[i] == "claro") theme = MotionTheme::light;
        if (args[i] == "preto") theme = MotionTheme::black;
    }
    // Unlike the theme, this word is looked for in the whole argument list.
    const bool window = hasArgument(args, "janela");
    constexpr int cellW = 360, cellH = 640;
    const Motion::CanvasSize canvas{1080, 1920};

    std::vector<Image> stills;
    try {
        for (const auto& c : enumCases<MotionTemplate>) {
            Overlay overlay = Motion::sample(c.value);
            overlay.theme = theme;
            // The call-to-action template keeps its sample's own layout even when the window is
            // asked for.
            if (window && c.value != MotionTemplate::cta) overlay.layout = MediaLayout::split;
            std::string page = Motion::html(overlay, canvas, overlay.duration);
            stills.push_back(Motion::stillOfPage(page, canvas, stripMoment(c.value), cellW));
        }
    } catch (...) {
        // One still that fails ends the mode before a sheet exists, so no partial sheet is
        // written.
        return printFailure(std::current_exception());
    }

    Image sheet(cellW * int(stills.size()), cellH);
    {
        // The canvas lives only in this block and is gone before the sheet is written.
        draw::Canvas pen(sheet);
        pen.fillRoundedBox({0, 0, double(sheet.width()), double(sheet.height())}, 0, {0.45, 0.40, 0.35, 1}, {}, 1);
        for (std::size_t i = 0; i < stills.size(); ++i) {
            const Image& still = stills[i];
            // The smaller ratio fits the whole still in its cell without distortion. A 360 by 640
            // still, the page's own 9:16 shape, gives a scale of 1.
            double s = std::min(double(cellW) / still.width(), double(cellH) / still.height());
            // Scaling comes first so that the shift stays in sheet pixels: the third still starts
            // at 720.
            pen.drawImage(still, draw::Matrix::scale(s, s).then(draw::Matrix::translation(double(i) * cellW, 0)), 1);
        }
    }
    try {
        media::writePicture(sheet, args[k + 1]);
    } catch (const std::exception& e) {
        diagnosis::note(e);  // a failed write is not the mode's failure
    }
    // Counts the stills drawn, whether or not the picture could be written.
    printLine("amostras de motion: " + std::to_string(stills.size()));
    return 0;
}

}  // namespace tovik
