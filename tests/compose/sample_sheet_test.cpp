// A sheet of every video effect and every layer kind drawn by the renderer,
// written for people to look at (build/tests/snapshots/efeitos_e_camadas.png,
// or the folder MERVEX_SNAPSHOTS names). Each cell is labelled in its top band.
#include "compose/compose_fixture.h"
#include "compose/renderer.h"
#include "document/enum_table.h"
#include "platform/draw/canvas.h"
#include "platform/media/picture_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

namespace tovik::compose_test {
namespace {

namespace fs = std::filesystem;

fs::path snapshots() {
    // An empty variable counts as unset. The fallback is a folder beside the running test program,
    // found through Linux's /proc link, so the working directory plays no part.
    if (const char* folder = std::getenv("MERVEX_SNAPSHOTS"); folder && *folder) return folder;
    return fs::read_symlink("/proc/self/exe").parent_path() / "snapshots";
}

// A soft scene: a sky-to-floor gradient, a warm disc for a face, stripes.
Image scene(int w, int h, double hue) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            // The distance is measured in picture widths: scaling the vertical part by h / w keeps
            // the disc round in both upright and wide pictures.
            const double d = std::hypot(u - 0.5, (v - 0.42) * h / w);
            // Red grows downwards while green and blue fade. `hue` touches blue alone: the top row
            // has 160 + 80 × 0.3 = 184 for 0.3 and 240 for 1.
            double r = 40 + 150 * v, g = 90 + 100 * (1 - v), b = 160 + 80 * (1 - v) * hue;
            if (d < 0.22) r = 225, g = 170, b = 130;  // the face
            // Below three quarters of the height, columns 8 to 15, 24 to 31 and so on are darkened
            // to 60%.
            if (v > 0.75 && (x / 8) % 2) r *= 0.6, g *= 0.6, b *= 0.6;
            // Pixels are stored as blue, green, red, alpha.
            std::uint8_t* p = img.row(y) + x * 4;
            p[0] = std::uint8_t(std::clamp(b, 0.0, 255.0)), p[1] = std::uint8_t(std::clamp(g, 0.0, 255.0));
            p[2] = std::uint8_t(std::clamp(r, 0.0, 255.0)), p[3] = 255;
        }
    return img;
}

// Source pictures by file name, at a tenth of their natural size.
struct Scenes : FrameSource {
    // Not owned. It must point at the composition being rendered before a frame is asked for,
    // because a draw names its asset by an index into that composition's list.
    const Composition* composition = nullptr;
    std::string name(const Draw& d) const { return composition->assets.at(size_t(d.asset)).url.lastComponent(); }
    Image frame(const Draw& d) override {
        const std::string n = name(d);
        if (n == "paisagem.mp4") return scene(192, 108, 0.3);
        // The same scene with blue and red swapped, so a second video can be told from the main
        // one.
        if (n == "outro.mp4") {
            Image img = scene(192, 108, 1);
            for (int y = 0; y < 108; ++y)
                for (int x = 0; x < 192; ++x) std::swap(img.row(y)[x * 4], img.row(y)[x * 4 + 2]);
            return img;
        }
        if (n == "motion.mov") {  // a clear frame with a half-clear green band
            Image img(108, 192);
            for (int y = 0; y < 192; ++y)
                for (int x = 0; x < 108; ++x) {
                    // Green equals alpha in the band, which is full green in premultiplied form;
                    // elsewhere all four bytes are zero.
                    std::uint8_t* p = img.row(y) + x * 4;
                    const bool band = y > 120 && y < 150;
                    p[0] = 0, p[1] = band ? 160 : 0, p[2] = 0, p[3] = band ? 160 : 0;
                }
            return img;
        }
        // Any other name, such as fala.mp4, gets the upright scene. natural() must agree with
        // frame() about which names are wide, or the picture would be placed with the wrong
        // proportions.
        return scene(108, 192, 0.6);
    }
    media::PixelSize natural(const Draw& d) override {
        const std::string n = name(d);
        return n == "paisagem.mp4" || n == "outro.mp4" ? media::PixelSize{1920, 1080} : media::PixelSize{1080, 1920};
    }
};

struct EveryMotion : MotionRenders {
    // The same file answers for whatever overlay is asked about, so the motion cell has something
    // to show.
    std::optional<Url> rendered(const Overlay&) override { return file("motion.mov"); }
};

struct Cell {
    std::string label;
    Project project;
    // Inside the first clip, which plays from 0 to 2, and 0.83 s into an overlay that starts at
    // 0.2.
    double t = 1.03;
};

// The window from 0 to 4 covers the moment 1 at which the label is drawn.
Overlay label(const std::string& text) {
    Overlay o;
    o.kind = Overlay::Kind::text, o.text = text, o.sourceStart = 0, o.duration = 4, o.y = 0.93, o.size = 100;
    o.box = true;
    return o;
}

// Gathers one project per cell, then renders each at its own time, compares it with the untouched
// project at that time, writes the label on it and copies it into the sheet. A cell that looks
// just like the untouched project fails the test.
TEST(SampleSheet, everyEffectAndLayerKind) {
    // The process id keeps runs at the same time out of each other's folder, which is removed at
    // the end.
    const fs::path folder = fs::temp_directory_path() / ("mervex-folha-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path picture = folder / "foto.png";
    media::writePicture(scene(300, 300, 0.1), picture);

    Media media;
    media.add("fala.mp4", movie(10, {1080, 1920})).add("paisagem.mp4", movie(10, {1920, 1080}));
    media.add("outro.mp4", movie(10, {1920, 1080})).add("motion.mov", movie(4, {1080, 1920}, false));
    // Two clips that meet at 2 s, 4 s in all. Being a function, it hands each cell a fresh
    // project.
    const auto base = [] { return project({clip(0, 2), clip(2, 4)}); };

    std::vector<Cell> cells;
    // Running over the enum's table gives an effect added there a cell without a change here.
    for (const EnumCase<VideoEffect>& e : kVideoEffectCases) {
        Project p = base();
        p.clips[0].effect = e.value;
        cells.push_back({std::string(e.name), p});
    }
    const auto with = [&](const std::string& name, auto change, double t = 1.03) {
        Project p = base();
        change(p);
        cells.push_back({name, p, t});
    };
    const auto overlayCell = [&](const std::string& name, Overlay o, double t = 1.03) {
        // Overrides whatever times the overlay came with: it shows from 0.2 to 3.7, which holds
        // the times asked for below.
        o.sourceStart = 0.2, o.duration = 3.5;
        with(name, [&](Project& p) { p.overlays.push_back(o); }, t);
    };
    Overlay o;
    o.kind = Overlay::Kind::text, o.text = "Texto *sobreposto*", o.y = 0.6;
    overlayCell("Texto", o);
    const std::vector<std::pair<CardKind, std::string>> cards{{CardKind::title, "Cartão título"},
                                                             {CardKind::highlight, "Destaque"},
                                                             {CardKind::list, "Lista"},
                                                             {CardKind::number, "Número"},
                                                             {CardKind::compare, "Comparação"},
                                                             {CardKind::lowerThird, "Terço inferior"}};
    for (const auto& [kind, name] : cards) {
        // The variable is shared by the cells that follow, so it is reset before each one;
        // otherwise a field of the last kind would carry over.
        o = Overlay{};
        o.kind = Overlay::Kind::card, o.card = kind, o.text = "Três passos", o.kicker = "aula 1", o.sub = "por mês";
        o.items = kind == CardKind::compare ? std::vector<std::string>{"Antes", "Depois", "3 horas", "20 min"}
                                            : std::vector<std::string>{"Grave", "Corte", "Publique"};
        if (kind == CardKind::number) o.text = "1.500";
        overlayCell(name, o, 2.5);
    }
    for (const auto& [kind, name] : std::vector<std::pair<ShapeKind, std::string>>{
             {ShapeKind::circle, "Círculo"}, {ShapeKind::arrow, "Seta"}, {ShapeKind::underline, "Sublinhado"}}) {
        o = Overlay{};
        o.kind = Overlay::Kind::shape, o.shape = kind, o.y = 0.5;
        overlayCell(name, o, 2.5);
    }
    for (std::optional<MediaLayout> layout : {std::optional<MediaLayout>{}, std::optional{MediaLayout::window},
                                              std::optional{MediaLayout::split}}) {
        o = Overlay{};
        o.kind = Overlay::Kind::media, o.media = Url::file(picture.string()), o.layout = layout;
        overlayCell(layout ? "Imagem " + std::string(rawValue(*layout)) : "Imagem", o);
    }
    for (MediaLayout layout : {MediaLayout::window, MediaLayout::react, MediaLayout::split, MediaLayout::side}) {
        o = Overlay{};
        o.kind = Overlay::Kind::media, o.media = file("outro.mp4"), o.layout = layout;
        overlayCell("Vídeo " + std::string(rawValue(layout)), o);
    }
    o = Overlay{};
    o.kind = Overlay::Kind::media, o.media = file("outro.mp4");
    overlayCell("Vídeo cobrindo", o);
    o = Overlay{};
    o.kind = Overlay::Kind::motion;
    overlayCell("Motion", o);
    with("Fundo desfocado", [](Project& p) {
        // A wide source cannot fill the upright frame, which leaves room for the blurred
        // background.
        p.source = file("paisagem.mp4"), p.blur = true;
    });
    with("Cor: cinema, P&B", [](Project& p) {
        p.color = ColorAdjust{};
        p.color->look = "cinema", p.color->saturation = 0.2, p.color->vignette = 0.8;
    });
    for (Transition tr : {Transition::flash, Transition::dissolve, Transition::slide, Transition::iris}) {
        with("Transição " + std::string(rawValue(tr)), [tr](Project& p) {
            p.clips[1].transition = tr;
            // Scenes gives the same picture whatever the time, so without an effect on the second
            // clip both sides of the cut would be alike and a dissolve would change nothing. The
            // time 2.12 is 0.12 s after the cut.
            p.clips[1].effect = VideoEffect::duotone;
        }, 2.12);
    }
    with("Entrada do clipe", [](Project& p) { p.clips[1].animIn = ClipAnimation::spin; }, 2.12);
    with("Tela final", [](Project& p) {
        p.clips[1].card = true, p.handle = "mervex";
    }, 3.2);
    with("Barra, logo e @", [&](Project& p) {
        p.progressBar = true, p.logo = Url::file(picture.string()), p.handle = "mervex", p.showHandle = true;
    }, 1.5);

    Services services = media.services();
    services.motionRenders = std::make_shared<EveryMotion>();
    Scenes frames;
    // A cell is the 1080 × 1920 frame at the render scale of 0.2.
    const int cw = 216, ch = 384, columns = 8;
    // Rounds up, so a last row that is not full still gets its place: 9 cells give (9 + 7) / 8 = 2
    // rows.
    const int rows = int(cells.size() + columns - 1) / columns;
    Image sheet(columns * cw, rows * ch);
    // Kept for the whole loop, since `frames` is pointed back at its composition whenever a new
    // time comes up.
    const Built plain = build(base(), services);
    frames.composition = &plain.composition;
    int unchanged = 0;
    // The plain project's frame at each time the cells show, drawn once.
    std::map<double, Image> plainAt;
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(cells[i].label);
        Project p = cells[i].project;
        const Built b = build(p, services);
        // The message is evaluated only on failure, so front() is not called on an empty list.
        EXPECT_TRUE(b.notDrawn.empty()) << b.notDrawn.front();
        // Must come before the render, as the last turn may have left the plain composition here.
        frames.composition = &b.composition;
        const Image drawn = renderFrame(b, ticks(cells[i].t), frames, 0.2);
        // Cells with the same time share one plain frame; `first` is true only when the time was
        // not in the map yet.
        auto [at, first] = plainAt.try_emplace(cells[i].t);
        if (first) {
            frames.composition = &plain.composition;
            at->second = renderFrame(plain, ticks(cells[i].t), frames, 0.2);
        }
        // Compared before the label goes on, which would make every cell differ.
        if (drawn.samePixels(at->second)) ++unchanged;
        // The label over the finished frame.
        p.clips = {clip(0, 4)}, p.overlays = {label(cells[i].label)};
        Image cell = drawn.clone();
        drawTree(Composer::overlay(p), 1, cell);
        draw::Canvas canvas(sheet);
        // Whole-number division gives the row: cell 10 goes to column 2 of row 1, at (432, 384).
        canvas.drawImage(cell, draw::Matrix::translation(double(i % columns * cw), double(i / columns * ch)), 1);
    }
    EXPECT_EQ(unchanged, 0);
    fs::create_directories(snapshots());
    media::writePicture(sheet, snapshots() / "efeitos_e_camadas.png");
    EXPECT_TRUE(fs::exists(snapshots() / "efeitos_e_camadas.png"));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tovik::compose_test
