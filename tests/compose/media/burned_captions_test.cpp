#include "compose/media/compose_media_fixture.h"

#include "compose/export.h"
#include "compose/onscreen_frames.h"
#include "compose/style_samples.h"
#include "platform/draw/canvas.h"
#include "platform/draw/text_layout.h"
#include "platform/media/picture_file.h"
#include "platform/media/video_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <tuple>

namespace tovik::compose_test {
namespace {

class BurnedCaptions : public ComposeMedia {
protected:
    // Three spoken words, 0.6 s each from 0.5 s: one caption "VAMOS
    // COMEÇAR AGORA" over a moving picture.
    Project captioned(const fs::path& source) {
        Project p;
        p.source = url(source);
        p.clips = {clip(0, 3)};
        double t = 0.5;
        for (const char* w : {"vamos", "começar", "agora"}) {
            Word word;
            word.text = w, word.start = t, word.end = t + 0.55;
            p.words.push_back(word);
            t += 0.6;
        }
        return p;
    }

    static Image crop(const Image& frame, const Rect& r) {
        int x0 = std::max(0, int(r.minX())), y0 = std::max(0, int(r.minY()));
        int x1 = std::min(frame.width(), int(std::ceil(r.maxX()))), y1 = std::min(frame.height(), int(std::ceil(r.maxY())));
        Image out(x1 - x0, y1 - y0);
        for (int y = y0; y < y1; ++y) std::memcpy(out.row(y - y0), frame.row(y) + x0 * 4, size_t(x1 - x0) * 4);
        return out;
    }
};

TEST_F(BurnedCaptions, exportedCaptionsLieInsideTheirOnScreenFrameAndReadBack) {
    // Drifting colour waves: a picture that changes under the caption
    // without the hard edges of a test card, the same on every run. The
    // waves are drawn at a quarter of the size and scaled up: they are
    // smooth (within 51 dB of drawing them at full size), and the
    // expression for every pixel was most of the test's time.
    std::vector<std::string> extra = kH264;
    extra.insert(extra.end(), {"-c:a", "aac", "-ar", "48000", "-ac", "2", "-shortest"});
    fs::path source = make("fala.mp4",
                           {"nullsrc=size=135x240:rate=30:duration=3,format=gbrp,"
                            "geq=r='110+60*sin(2*PI*(X/W+T/3))':g='50+30*sin(2*PI*Y/H)':b='150+70*cos(2*PI*(Y/H-T/4))',"
                            "scale=540:960:flags=bicubic",
                            "sine=frequency=440:sample_rate=48000:duration=3"},
                           extra);
    Project with = captioned(source);
    Project without = with;
    without.words.clear();
    fs::path a = folder_ / "com.mp4", b = folder_ / "sem.mp4";
    exportMovie(with, url(a));
    exportMovie(without, url(b));

    const std::vector<Caption> captions = with.captions(std::nullopt, 0.6);
    ASSERT_EQ(captions.size(), 1u);
    const Rect box = captionFrame(captions[0], with);
    // The letters may reach past the measured line by their outline (5) and
    // the encoder's chroma blur by a pixel or two.
    const double slack = 5 + 3;

    // 1.4 s: after the line's pop, the second word highlighted.
    const double t = 1.4;
    media::VideoReader burned(a), clean(b);
    Image shown = burned.frame(t).image, bare = clean.frame(t).image;
    ASSERT_EQ(shown.width(), 1080);
    int changed = 0, outside = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const std::uint8_t* p = shown.row(y) + x * 4;
            const std::uint8_t* q = bare.row(y) + x * 4;
            int d = std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
            if (d < 60) continue;
            ++changed;
            bool inside = x >= box.minX() - slack && x < box.maxX() + slack && y >= box.minY() - slack &&
                          y < box.maxY() + slack;
            outside += !inside;
        }
    EXPECT_GT(changed, int(box.width * box.height * 0.15));  // the caption is really there
    EXPECT_EQ(outside, 0) << "caption pixels outside " << box.x << "," << box.y << " " << box.width << "×"
                          << box.height;

    // Tesseract reads the words from the exported frame.
    fs::path picture = folder_ / "legenda.png";
    Rect around{box.x - 24, box.y - 24, box.width + 48, box.height + 48};
    media::writePicture(crop(shown, around), picture);
    if (const char* keep = std::getenv("MERVEX_CAPTION_CROP")) media::writePicture(crop(shown, around), keep);
    std::string read = testing::run({"tesseract", picture.string(), "stdout", "-l", "por", "--psm", "6"});
    for (const char* word : {"VAMOS", "COMEÇAR", "AGORA"}) EXPECT_NE(read.find(word), std::string::npos) << read;
}

// Every caption preset drawn on "Seu estilo aqui", one per row of a sheet
// over a mid-grey ground. With MERVEX_SAMPLE_SHEET set, the sheet is also
// written there to be looked at.
TEST_F(BurnedCaptions, everyCaptionPresetHasADistinctSample) {
    const auto& presets = CaptionStyle::presets();
    ASSERT_EQ(presets.size(), 23u);
    std::vector<Image> samples;
    for (const CaptionPreset& preset : presets) {
        samples.push_back(captionSample(preset.style, preset.font, "Seu estilo aqui"));
        ASSERT_FALSE(samples.back().empty()) << preset.name;
    }
    // A still sample at size 64 cannot show size, placement, grouping or
    // motion; presets that differ in anything it does show look different.
    auto drawn = [](const CaptionPreset& p) {
        const CaptionStyle& s = p.style;
        return std::tuple{p.font,    s.highlight, s.color,  s.upper,        s.box,  s.marker, s.text,
                          s.outline, s.outlineColor, s.shadow, s.glow, s.boxColor, s.weight, s.spacing};
    };
    for (size_t i = 0; i < samples.size(); ++i)
        for (size_t j = i + 1; j < samples.size(); ++j)
            if (drawn(presets[i]) != drawn(presets[j])) {
                EXPECT_FALSE(samples[i].samePixels(samples[j])) << presets[i].name << " / " << presets[j].name;
            }

    const int columns = 2, cell = 200, width = 1400;
    const int rows = (int(samples.size()) + columns - 1) / columns;
    Image sheet(width, rows * cell);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < width; ++x) reinterpret_cast<std::uint32_t*>(sheet.row(y))[x] = 0xFF6E7580u;
    {
        draw::Canvas canvas(sheet);
        for (size_t i = 0; i < samples.size(); ++i) {
            const double x = double(i % columns) * width / columns, y = double(i / columns) * cell;
            draw::StyledText label;
            label.text = std::to_string(i) + " " + presets[i].name + " · " + presets[i].font.value_or("Sistema");
            label.font = {"DejaVu Sans", 18, 400};
            label.align = draw::Align::left;
            label.width = 600;
            draw::TextLayout layout(label);
            canvas.drawImage(layout.image(0, label.text.size(), {0, 0, 600, 24}), draw::Matrix::translation(x + 8, y + 4), 1);
            const Image& s = samples[i];
            double k = std::min(1.0, std::min((width / columns - 16.0) / s.width(), (cell - 32.0) / s.height()));
            canvas.drawImage(s, draw::Matrix::scale(k, k).then(draw::Matrix::translation(x + 8, y + 28)), 1);
        }
    }
    media::writePicture(sheet, folder_ / "legendas.png");
    EXPECT_TRUE(fs::exists(folder_ / "legendas.png"));
    if (const char* keep = std::getenv("MERVEX_SAMPLE_SHEET")) media::writePicture(sheet, keep);
}

}  // namespace
}  // namespace tovik::compose_test
