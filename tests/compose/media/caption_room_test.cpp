// Captions and their translated line drawn frame by frame: however large
// the caption or however many lines it wraps to, the two never share a
// pixel and no letter reaches the frame's edge.
#include "compose/media/compose_media_fixture.h"

#include "compose/overlay_tree.h"
#include "platform/media/picture_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tovik::compose_test {
namespace {

// The layers of `tree` from `from` up to (not including) `to`, alone.
OverlayTree only(const OverlayTree& tree, std::size_t from, std::size_t to) {
    OverlayTree out;
    out.root = Layer::withFrame(tree.root.frame());
    for (std::size_t i = from; i < to && i < tree.root.sublayers.size(); ++i) out.root.add(tree.root.sublayers[i]);
    return out;
}

bool inked(const Image& frame, int x, int y) { return frame.row(y)[4 * x + 3] > 0; }

TEST(CaptionRoom, CaptionsAndTheirTranslationNeverTouchNorLeaveTheFrame) {
    struct Case {
        double size;
        std::vector<std::string> words;
        int perCaption = 3;
        std::string language = "pt-BR";
    } cases[] = {
        {80, {"vamos", "começar", "agora"}},
        {140, {"vamos", "começar", "agora"}},
        {200, {"possibilidades", "de", "comunicação"}},
        {250, {"vamos", "começar", "agora"}},
        {300, {"possibilidades", "de", "comunicação"}},
        // Four words of a line each at the default size.
        {80, {"responsabilidades", "extraordinárias", "independentemente", "comunicacionais"}, 4},
        // Three long words at 200: the last line used to fall off the bottom.
        {200, {"responsibilities", "possibilities", "opportunities"}, 3, "en-US"},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(int(c.size)) + " " + c.words.front();
        Project p;
        p.source = Url::file("/media/fala.mp4");
        Clip clip;
        clip.start = 0, clip.end = 10;
        p.clips = {clip};
        p.language = c.language;
        p.captionStyle = CaptionStyle{};
        p.captionStyle->size = c.size;
        p.captionStyle->words = c.perCaption;
        double t = 1;
        for (const std::string& text : c.words) {
            Word w;
            w.text = text, w.start = t, w.end = t + 0.3;
            p.words.push_back(w);
            t += 0.3;
        }
        p.subtitles = std::vector<Subtitle>{{1, t, std::nullopt, "the possibilities of a clear communication"}};
        const OverlayTree tree = overlay(p);
        const std::size_t n = tree.root.sublayers.size();
        ASSERT_GE(n, 2u) << name;
        const OverlayTree captions = only(tree, 0, n - 1), line = only(tree, n - 1, n);

        // From the caption's pop to its end, the highlighted word changing.
        for (double at = 1.01; at < t; at += 0.1) {
            Image a(1080, 1920), b(1080, 1920);
            drawTree(captions, at, a);
            drawTree(line, at, b);
            long shared = 0, captionInk = 0, lineInk = 0, edge = 0;
            for (int y = 0; y < 1920; ++y)
                for (int x = 0; x < 1080; ++x) {
                    const bool ca = inked(a, x, y), li = inked(b, x, y);
                    captionInk += ca, lineInk += li, shared += ca && li;
                    if ((ca || li) && (x == 0 || y == 0 || x == 1079 || y == 1919)) ++edge;
                }
            EXPECT_GT(captionInk, 1000) << name << " at " << at;
            EXPECT_GT(lineInk, 1000) << name << " at " << at;
            EXPECT_EQ(shared, 0) << name << " at " << at;
            EXPECT_EQ(edge, 0) << name << " at " << at;
        }
        // With MERVEX_CAPTION_ROOM set, the last moment of each case is
        // written into that folder, to be looked at.
        if (const char* keep = std::getenv("MERVEX_CAPTION_ROOM")) {
            Image frame(1080, 1920);
            drawTree(tree, t - 0.05, frame);
            media::writePicture(frame, fs::path(keep) / (name + ".png"));
        }
    }
}

// Tiered captions ("Explicativo"): a lead-in with a word too long for one
// line sits over the punch line, and the translation under both, at every
// size and in every format: no two of them share a pixel and no letter
// reaches the frame's edge.
TEST(CaptionRoom, TieredCaptionsTheirTiersAndTheirTranslationNeverTouch) {
    const CaptionPreset* explainer = nullptr;
    for (const CaptionPreset& preset : CaptionStyle::presets())
        if (preset.style.tiers.value_or(false)) explainer = &preset;
    ASSERT_NE(explainer, nullptr);
    const std::vector<std::string> words{"as", "inconstitucionalissimamente", "novas", "regras", "valem"};
    for (const auto& format : kFormatCases)
        for (double size : {150.0, 200.0, 250.0, 300.0}) {
            const std::string name = std::string(format.raw) + " " + std::to_string(int(size));
            Project p;
            p.source = Url::file("/media/fala.mp4");
            Clip clip;
            clip.start = 0, clip.end = 10;
            p.clips = {clip};
            p.format = format.value;
            p.captionStyle = explainer->style;
            p.captionStyle->size = size;
            double t = 1;
            for (const std::string& text : words) {
                Word w;
                w.text = text, w.start = t, w.end = t + 0.3;
                p.words.push_back(w);
                t += 0.3;
            }
            p.subtitles = std::vector<Subtitle>{{1, t, std::nullopt, "the new rules apply"}};
            const Size frame = p.size();
            const int W = int(frame.width), H = int(frame.height);
            const OverlayTree tree = overlay(p);
            ASSERT_EQ(tree.root.sublayers.size(), 3u) << name;  // lead-in, punch line, translation
            const OverlayTree parts[] = {only(tree, 0, 1), only(tree, 1, 2), only(tree, 2, 3)};
            // Once the punch line is up, and at the end.
            for (double at : {t - 0.3, t - 0.05}) {
                std::vector<Image> drawn;
                for (const OverlayTree& part : parts) {
                    drawn.emplace_back(W, H);
                    drawTree(part, at, drawn.back());
                }
                long ink[3] = {0, 0, 0}, shared = 0, edge = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        int here = 0;
                        for (int i = 0; i < 3; ++i)
                            if (inked(drawn[size_t(i)], x, y)) ++ink[i], ++here;
                        shared += here > 1;
                        if (here && (x == 0 || y == 0 || x == W - 1 || y == H - 1)) ++edge;
                    }
                for (int i = 0; i < 3; ++i) EXPECT_GT(ink[i], 500) << name << " part " << i << " at " << at;
                EXPECT_EQ(shared, 0) << name << " at " << at;
                EXPECT_EQ(edge, 0) << name << " at " << at;
            }
            if (const char* keep = std::getenv("MERVEX_CAPTION_ROOM")) {
                Image whole(W, H);
                drawTree(tree, t - 0.05, whole);
                media::writePicture(whole, fs::path(keep) / ("tiers " + name + ".png"));
            }
        }
}

}  // namespace
}  // namespace tovik::compose_test
