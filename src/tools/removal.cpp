#include "tools/removal.h"

#include "document/tovik_error.h"
#include "platform/folders/folders.h"
#include "platform/media/asset.h"
#include "platform/media/picture_file.h"
#include "platform/media/video_reader.h"
#include "platform/neural/inpaint_model.h"
#include "tools/cache_names.h"
#include "tools/frame_pipeline.h"


#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tovik::tools::removal {

namespace fs = std::filesystem;

namespace {

constexpr double kFrameSide = 3840;

double roundAway(double v) { return std::round(v); }

}  // namespace

PixelBox cropAround(Box r, media::PixelSize frame) {
    double side = std::max(1.5 * std::max(r.w, r.h), 512.0);
    const double width = roundAway(std::min(side, double(frame.width)));
    const double height = roundAway(std::min(side, double(frame.height)));
    double x = r.x + r.w / 2 - width / 2;
    x = std::clamp(x, 0.0, std::max(0.0, frame.width - width));
    double y = r.y + r.h / 2 - height / 2;
    y = std::clamp(y, 0.0, std::max(0.0, frame.height - height));
    return {int(roundAway(x)), int(roundAway(y)), int(width), int(height)};
}

double holeRadius(PixelBox crop) { return std::max(std::min(crop.w, crop.h) / 50.0, 8.0); }

void matchTone(Image& output, const Image& original, const GreyPlane& hole) {
    const int n = output.width();
    if (n < 100 || output.height() != n || original.width() != n || original.height() != n || hole.width != n ||
        hole.height != n)
        return;
    constexpr int G = 100, cells = G * G;
    const int g = n / G;
    using V = std::array<float, 3>;
    std::vector<V> O(cells), A(cells), T(cells), D(cells, V{0, 0, 0});
    std::vector<char> isHole(cells), settled(cells), direct(cells, 0);
    for (int R = 0; R < G; ++R)
        for (int C = 0; C < G; ++C) {
            V o{0, 0, 0}, a{0, 0, 0};
            long holeSum = 0;
            for (int y = R * g; y < R * g + g; ++y) {
                const std::uint8_t* po = output.row(y);
                const std::uint8_t* pa = original.row(y);
                for (int x = C * g; x < C * g + g; ++x) {
                    for (int k = 0; k < 3; ++k) o[k] += po[4 * x + k], a[k] += pa[4 * x + k];
                    holeSum += hole.at(x, y);
                }
            }
            const float area = float(g * g);
            const int c = R * G + C;
            for (int k = 0; k < 3; ++k) O[c][k] = o[k] / area, A[c][k] = a[k] / area;
            isHole[c] = holeSum >= 4L * g * g;
        }
    const long holes = std::count(isHole.begin(), isHole.end(), 1);
    if (holes == 0 || holes == cells) return;
    auto dist2 = [](const V& a, const V& b) {
        float s = 0;
        for (int k = 0; k < 3; ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
        return s;
    };
    for (int c = 0; c < cells; ++c) T[c] = A[c], settled[c] = !isHole[c];
    for (int c = 0; c < cells; ++c) {
        if (!isHole[c]) continue;
        T[c] = O[c];
        const int R = c / G, C = c % G;
        float sw = 0;
        V acc{0, 0, 0};
        for (int r = std::max(R - 2, 0); r <= std::min(R + 2, G - 1); ++r)
            for (int q = std::max(C - 2, 0); q <= std::min(C + 2, G - 1); ++q) {
                const int k = r * G + q;
                if (isHole[k]) continue;
                const float w = std::exp(-dist2(A[k], O[c]) / 1250.0f);
                sw += w;
                for (int j = 0; j < 3; ++j) acc[j] += w * A[k][j];
            }
        if (sw > 0.5f) {
            for (int j = 0; j < 3; ++j) T[c][j] = acc[j] / sw;
            settled[c] = direct[c] = 1;
        }
    }
    std::vector<float> wx(cells, 0), wy(cells, 0);
    for (int c = 0; c < cells; ++c) {
        if (c % G < G - 1) wx[c] = std::exp(-dist2(O[c], O[c + 1]) / 400.0f) + 0.0001f;
        if (c / G < G - 1) wy[c] = std::exp(-dist2(O[c], O[c + G]) / 400.0f) + 0.0001f;
    }
    for (int sweep = 0; sweep < 500; ++sweep)
        for (int c = 0; c < cells; ++c) {
            if (settled[c]) continue;
            const int R = c / G, C = c % G;
            float sw = 0;
            V m{0, 0, 0};
            auto add = [&](int k, float w) {
                sw += w;
                for (int j = 0; j < 3; ++j) m[j] += w * T[k][j];
            };
            if (C > 0) add(c - 1, wx[c - 1]);
            if (C < G - 1) add(c + 1, wx[c]);
            if (R > 0) add(c - G, wy[c - G]);
            if (R < G - 1) add(c + G, wy[c]);
            for (int j = 0; j < 3; ++j) T[c][j] += 1.8f * (m[j] / sw - T[c][j]);
        }
    for (int c = 0; c < cells; ++c) {
        if (!isHole[c]) continue;
        V d{O[c][0] - T[c][0], O[c][1] - T[c][1], O[c][2] - T[c][2]};
        if (!direct[c]) {
            const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            const float s = std::clamp((len - 35.0f) / 35.0f, 0.0f, 1.0f);
            for (float& v : d) v *= 1 - s * s * (3 - 2 * s);
        }
        D[c] = d;
    }
    const std::vector<V> before = D;
    for (int c = 0; c < cells; ++c) {
        if (!isHole[c] || direct[c]) continue;
        const int R = c / G, C = c % G;
        V sum{0, 0, 0};
        int count = 0;
        for (int r = std::max(R - 1, 0); r <= std::min(R + 1, G - 1); ++r)
            for (int q = std::max(C - 1, 0); q <= std::min(C + 1, G - 1); ++q)
                if (isHole[r * G + q]) {
                    for (int j = 0; j < 3; ++j) sum[j] += before[r * G + q][j];
                    ++count;
                }
        for (int j = 0; j < 3; ++j) D[c][j] = sum[j] / float(count);
    }
    auto axis = [g](int p, int& i0, int& i1, float& t) {
        const float f = std::clamp((float(p) + 0.5f) / float(g) - 0.5f, 0.0f, 99.0f);
        i0 = int(f), t = f - float(i0), i1 = std::min(i0 + 1, 99);
    };
    for (int y = 0; y < n; ++y) {
        int iy, iy1;
        float ty;
        axis(y, iy, iy1, ty);
        std::uint8_t* p = output.row(y);
        for (int x = 0; x < n; ++x) {
            int ix, ix1;
            float tx;
            axis(x, ix, ix1, tx);
            for (int j = 0; j < 3; ++j) {
                const float corr = (1 - ty) * (1 - tx) * D[iy * G + ix][j] + (1 - ty) * tx * D[iy * G + ix1][j] +
                                   ty * (1 - tx) * D[iy1 * G + ix][j] + ty * tx * D[iy1 * G + ix1][j];
                p[4 * x + j] = std::uint8_t(std::clamp(std::round(float(p[4 * x + j]) - corr), 0.0f, 255.0f));
            }
        }
    }
}

double grain(const Image& frame, Box r) {
    const double W = frame.width(), H = frame.height();
    const double gx = std::max(r.w / 2, 48.0), gy = std::max(r.h / 2, 48.0);
    const double left = std::floor(std::max(r.x - gx, 0.0)), top = std::floor(std::max(r.y - gy, 0.0));
    const double right = std::ceil(std::min(r.x + r.w + gx, W)), bottom = std::ceil(std::min(r.y + r.h + gy, H));
    const int aw = int(right - left), ah = int(bottom - top);
    if (aw < 16 || ah < 16) return 0;
    std::vector<double> grey(std::size_t(aw) * ah);
    for (int y = 0; y < ah; ++y) {
        const std::uint8_t* p = frame.row(int(top) + y) + 4 * int(left);
        for (int x = 0; x < aw; ++x) grey[std::size_t(y) * aw + x] = (3.0 * p[4 * x + 2] + 6.0 * p[4 * x + 1] + p[4 * x]) / 10;
    }
    const int x0 = int(r.x - left), x1 = int(r.x + r.w - left), y0 = int(r.y - top), y1 = int(r.y + r.h - top);
    std::vector<double> noise, edge;
    auto v = [&](int x, int y) { return grey[std::size_t(y) * aw + x]; };
    for (int y = 1; y <= ah - 2; ++y)
        for (int x = 1; x <= aw - 2; ++x) {
            if (x0 <= x && x < x1 && y0 <= y && y < y1) continue;
            const double TL = v(x - 1, y - 1), T = v(x, y - 1), TR = v(x + 1, y - 1), L = v(x - 1, y), C = v(x, y),
                         Rr = v(x + 1, y), BL = v(x - 1, y + 1), B = v(x, y + 1), BR = v(x + 1, y + 1);
            noise.push_back(std::abs(TL - 2 * T + TR - 2 * L + 4 * C - 2 * Rr + BL - 2 * B + BR));
            edge.push_back(std::abs((TR + 2 * Rr + BR) - (TL + 2 * L + BL)) + std::abs((BL + 2 * B + BR) - (TL + 2 * T + TR)));
        }
    if (noise.size() < 100) return 0;
    std::vector<double> sorted = edge;
    std::sort(sorted.begin(), sorted.end());
    const double threshold = sorted[sorted.size() * 3 / 10];
    std::vector<double> calm;
    for (std::size_t i = 0; i < noise.size(); ++i)
        if (edge[i] <= threshold) calm.push_back(noise[i]);
    std::sort(calm.begin(), calm.end());
    const double m = calm[calm.size() / 2];
    return std::min(m / 4.047 / 255, 0.05);
}

namespace {

class ClassicalInpainter : public Inpainter {
public:
    Image fill(const Image& picture, const GreyPlane& hole) override { return retouch::fillHole(picture, hole); }
};

// The network fills the whole square; a failure sets it aside.
class ModelInpainter : public Inpainter {
public:
    ModelInpainter(neural::InpaintInstaller& installer, std::shared_ptr<neural::InpaintModel> model)
        : installer_(installer), model_(std::move(model)) {}
    Image fill(const Image& picture, const GreyPlane& hole) override {
        try {
            return model_->fill(picture, hole);
        } catch (const TovikError&) {
            installer_.setAside(model_);
            throw;
        }
    }

private:
    neural::InpaintInstaller& installer_;
    std::shared_ptr<neural::InpaintModel> model_;
};

}  // namespace

std::shared_ptr<Inpainter> classicalInpainter() { return std::make_shared<ClassicalInpainter>(); }

std::shared_ptr<Inpainter> configuredInpainter(const std::function<void(const std::string&)>& step) {
    const auto settings = neural::InpaintSettings::load();
    if (!settings.configured()) return classicalInpainter();
    return modelInpainter(neural::inpaintInstaller(), settings, step);
}

std::shared_ptr<Inpainter> modelInpainter(neural::InpaintInstaller& installer, const neural::InpaintSettings& settings,
                                          const std::function<void(const std::string&)>& step) {
    return std::make_shared<ModelInpainter>(installer, installer.model(settings, step));
}

Patch makePatch(const Image& frame, const GreyPlane& mask, Box box, Inpainter& filler) {
    const double W = frame.width(), H = frame.height();
    const double x0 = std::max(box.x, 0.0), y0 = std::max(box.y, 0.0);
    const double x1 = std::min(box.x + box.w, W), y1 = std::min(box.y + box.h, H);
    if (!(x1 - x0 >= 1 && y1 - y0 >= 1) || mask.width != frame.width() || mask.height != frame.height())
        throw TovikError("Não deu para montar o remendo", "a caixa não toca o quadro");
    const PixelBox rect = cropAround({x0, y0, x1 - x0, y1 - y0}, {frame.width(), frame.height()});
    const double raio = holeRadius(rect);
    const retouch::Area area{rect.x, rect.y, rect.w, rect.h};
    const GreyPlane hole = retouch::scaled(retouch::cropped(retouch::grown(mask, raio), area), kModelSide, kModelSide,
                                           retouch::Scaling::linear);
    const Image picture =
        retouch::scaled(retouch::cropped(frame, area), kModelSide, kModelSide, retouch::Scaling::area);
    Image output = filler.fill(picture, hole);
    if (output.width() != kModelSide || output.height() != kModelSide)
        throw TovikError("A IA de remoção não devolveu a imagem", "tamanho inesperado");
    matchTone(output, picture, hole);
    Patch patch{retouch::scaled(output, rect.w, rect.h, retouch::Scaling::lanczos),
                retouch::cropped(retouch::blurred(retouch::grown(mask, raio * 0.5), raio / 5), area), rect};
    // The picture is opaque; Lanczos may ring the alpha channel.
    for (int y = 0; y < patch.picture.height(); ++y)
        for (int x = 0; x < patch.picture.width(); ++x) patch.picture.row(y)[4 * x + 3] = 255;
    return patch;
}

namespace {

media::PixelSize frameSize(const media::Asset& asset) {
    if (!asset.video) throw TovikError("O vídeo não tem imagem", "sem faixa de vídeo");
    return pipelineSize(asset.video->uprightWidth(), asset.video->uprightHeight(), kFrameSide);
}

media::VideoReader readerAt(const fs::path& video, media::PixelSize size) {
    media::VideoReader::Options options;
    options.size = size;
    options.upright = true;
    return media::VideoReader(video, options);
}

}  // namespace

Image frameAt(const fs::path& video, double seconds) {
    const media::PixelSize size = frameSize(media::probe(video));
    auto reader = readerAt(video, size);
    return reader.frame(std::max(seconds, 0.0)).image;
}

Folders defaultFolders() {
    // Patches are the user's work (undo and redo need them): not in the cache.
    return {folders::appData() / "remocoes", folders::cache() / "remocao"};
}

Remocao recordFor(const Patch& patch, media::PixelSize frame, double seconds, double grao) {
    Remocao r;
    r.x = double(patch.rect.x) / frame.width;
    r.y = double(patch.rect.y) / frame.height;
    r.w = double(patch.rect.w) / frame.width;
    r.h = double(patch.rect.h) / frame.height;
    r.tempo = seconds;
    r.grao = grao;
    return r;
}

fs::path patchFile(const Remocao& removal, const fs::path& folder) { return folder / (removal.id.text() + ".png"); }
fs::path maskFile(const Remocao& removal, const fs::path& folder) {
    return folder / (removal.id.text() + "-mascara.png");
}

void savePatch(const Patch& patch, const Remocao& removal, const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw TovikError("Não deu para guardar o remendo", error.message());
    Image alpha(patch.alpha.width, patch.alpha.height);
    for (int y = 0; y < alpha.height(); ++y)
        for (int x = 0; x < alpha.width(); ++x) {
            const std::uint8_t v = patch.alpha.at(x, y);
            std::uint8_t* p = alpha.row(y) + 4 * x;
            p[0] = p[1] = p[2] = v, p[3] = 255;
        }
    try {
        media::writePicture(patch.picture, patchFile(removal, folder));
        media::writePicture(alpha, maskFile(removal, folder));
    } catch (const TovikError& e) {
        throw TovikError("Não deu para guardar o remendo", e.what());
    }
}

std::vector<Remocao> usable(const std::vector<Remocao>& removals, const fs::path& patches) {
    std::vector<Remocao> out;
    std::error_code error;
    for (const Remocao& r : removals)
        if (fs::is_regular_file(patchFile(r, patches), error) && fs::is_regular_file(maskFile(r, patches), error))
            out.push_back(r);
    return out;
}

std::string copyName(const fs::path& video, const std::vector<Remocao>& removals) {
    const FileStamp stamp = stampOf(video);
    char modified[64];
    const auto end = std::to_chars(modified, modified + sizeof modified, stamp.modified).ptr;
    std::string when(modified, end);
    if (when.find_first_of(".e") == std::string::npos) when += ".0";
    std::string key = video.string() + "|" + std::to_string(stamp.size) + "|" + when + "|chaves|";
    for (std::size_t i = 0; i < removals.size(); ++i) key += (i ? "," : "") + removals[i].id.text();
    return sha256Hex(key).substr(0, 16);
}

std::optional<fs::path> ready(const fs::path& video, const std::vector<Remocao>& removals, const Folders& folders) {
    if (removals.empty()) return std::nullopt;
    const fs::path file = folders.copies / (copyName(video, removals) + ".mov");
    std::error_code error;
    if (fs::is_regular_file(file, error)) return file;
    return std::nullopt;
}

namespace {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    Rect moved(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
    Rect grown(int by) const { return {x - by, y - by, w + 2 * by, h + 2 * by}; }
    Rect cut(int width, int height) const {
        const int l = std::max(x, 0), t = std::max(y, 0);
        const int r = std::min(x + w, width), b = std::min(y + h, height);
        return {l, t, std::max(r - l, 0), std::max(b - t, 0)};
    }
    bool empty() const { return w <= 0 || h <= 0; }
    retouch::Area area() const { return {x, y, w, h}; }
};

struct Colour {
    double c[3] = {0, 0, 0};
};

// One usable removal during a render.
struct Item {
    Image patch;          // at the removal rectangle's size
    GreyPlane alpha;      // same size
    Rect rect;            // in the removal frame
    Rect place;           // the reference window around the visible mask
    GreyPlane reference;  // grey of the removal frame inside `place`
    Colour ring;          // mean colour around the patch on the removal frame
    std::vector<retouch::Shift> shifts;  // per frame in order, from the removal frame
};

// The mean colour of the frame in a band around `rect`, outside it.
Colour ringMean(const Image& frame, const Rect& rect) {
    const int grow = std::max(12, std::max(rect.w, rect.h) / 10);
    const Rect outer = rect.grown(grow).cut(frame.width(), frame.height());
    Colour sum;
    long n = 0;
    for (int y = outer.y; y < outer.y + outer.h; y += 2) {
        const std::uint8_t* p = frame.row(y);
        for (int x = outer.x; x < outer.x + outer.w; x += 2) {
            if (x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h) continue;
            for (int k = 0; k < 3; ++k) sum.c[k] += p[4 * x + k];
            ++n;
        }
    }
    if (n > 0)
        for (double& v : sum.c) v /= double(n);
    return sum;
}

// Where the reference sits in `frame`, searched from the last estimate;
// the last estimate when the registration is unsure.
retouch::Shift follow(const Item& item, const Image& frame, retouch::Shift last) {
    Rect window = item.place.moved(int(std::lround(last.dx)), int(std::lround(last.dy)));
    window.x = std::clamp(window.x, 0, frame.width() - window.w);
    window.y = std::clamp(window.y, 0, frame.height() - window.h);
    const auto shift = retouch::registered(item.reference, retouch::grey(retouch::cropped(frame, window.area())));
    if (!shift) return last;
    return {window.x - item.place.x + shift->dx, window.y - item.place.y + shift->dy};
}

void blend(Image& out, const Item& item, retouch::Shift at, const Colour& offset) {
    const int ox = item.rect.x + int(std::lround(at.dx)), oy = item.rect.y + int(std::lround(at.dy));
    for (int y = 0; y < item.rect.h; ++y) {
        const int fy = oy + y;
        if (fy < 0 || fy >= out.height()) continue;
        std::uint8_t* row = out.row(fy);
        const std::uint8_t* src = item.patch.row(y);
        for (int x = 0; x < item.rect.w; ++x) {
            const int fx = ox + x;
            const double a = item.alpha.at(x, y) / 255.0;
            if (fx < 0 || fx >= out.width() || a <= 0) continue;
            for (int k = 0; k < 3; ++k) {
                const double v = a * (src[4 * x + k] + offset.c[k]) + (1 - a) * row[4 * fx + k];
                row[4 * fx + k] = std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
}

}  // namespace

fs::path processed(const fs::path& video, const std::vector<Remocao>& removals, const Folders& folders,
                   const std::function<void(double)>& progress) {
    const std::string name = copyName(video, removals);
    const fs::path target = folders.copies / (name + ".mov");
    auto lock = renderLock(target);
    std::error_code error;
    if (fs::is_regular_file(target, error)) return target;
    fs::create_directories(folders.copies, error);
    if (error) throw TovikError("Não deu para criar a pasta " + folders.copies.string(), error.message());

    const media::PixelSize size = frameSize(media::probe(video));
    auto reader = readerAt(video, size);
    std::vector<Item> items;
    for (const Remocao& r : usable(removals, folders.patches)) {
        Image patch, mask;
        try {
            patch = media::readPicture(patchFile(r, folders.patches));
            mask = media::readPicture(maskFile(r, folders.patches));
        } catch (const TovikError&) {
            continue;  // an undecodable patch is skipped while another remains
        }
        Item item;
        item.rect = Rect{int(std::lround(r.x * size.width)), int(std::lround(r.y * size.height)),
                         int(std::lround(r.w * size.width)), int(std::lround(r.h * size.height))}
                        .cut(size.width, size.height);
        if (item.rect.w < 1 || item.rect.h < 1) continue;
        item.patch = retouch::scaled(patch, item.rect.w, item.rect.h, retouch::Scaling::linear);
        const Image placedMask = retouch::scaled(mask, item.rect.w, item.rect.h, retouch::Scaling::linear);
        item.alpha = GreyPlane(item.rect.w, item.rect.h);
        int l = item.rect.w, t = item.rect.h, rr = -1, b = -1;
        for (int y = 0; y < item.rect.h; ++y)
            for (int x = 0; x < item.rect.w; ++x) {
                const std::uint8_t v = placedMask.row(y)[4 * x + 1];
                item.alpha.at(x, y) = v;
                if (v > 8) l = std::min(l, x), t = std::min(t, y), rr = std::max(rr, x), b = std::max(b, y);
            }
        const Rect visible = rr < 0 ? item.rect : Rect{item.rect.x + l, item.rect.y + t, rr - l + 1, b - t + 1};
        const int grow = std::max(int(std::ceil(0.2 * std::max(visible.w, visible.h))), 24);
        item.place = visible.grown(grow).cut(size.width, size.height);
        const Image removalFrame = reader.frame(std::max(r.tempo, 0.0)).image;
        item.reference = retouch::grey(retouch::cropped(removalFrame, item.place.area()));
        item.ring = ringMean(removalFrame, item.rect);
        // Back to the start of the video in quarter seconds.
        retouch::Shift est;
        for (double at = r.tempo; at > 0.05;) {
            at = std::max(at - 0.25, 0.0);
            est = follow(item, reader.frame(at).image, est);
        }
        item.shifts.push_back(est);
        items.push_back(std::move(item));
    }
    if (items.empty())
        throw TovikError("O remendo desta remoção não está mais no computador. Desfaça a remoção e faça de novo.",
                         video.string());

    // Following runs in frame order, before the render treats frames in parallel.
    std::vector<double> times;
    reader.seek(0);
    while (auto frame = reader.next()) {
        if (!times.empty())
            for (Item& item : items) item.shifts.push_back(follow(item, frame->image, item.shifts.back()));
        times.push_back(frame->time);
    }
    if (times.empty()) throw TovikError("Não deu para remover o objeto", "nenhum quadro");

    PipelineOptions options;
    options.lado = kFrameSide;
    options.taxa = 1.6;
    try {
        runPipeline(video, target, options, progress, [&](const Image& frame, double seconds, media::PixelSize) {
            const auto after = std::upper_bound(times.begin(), times.end(), seconds + media::kSameFrameTime);
            const std::size_t index = after == times.begin() ? 0 : std::size_t(after - times.begin() - 1);
            Image out = frame.clone();
            for (const Item& item : items) {
                const retouch::Shift shift = item.shifts[std::min(index, item.shifts.size() - 1)];
                const Rect moved = item.rect.moved(int(std::lround(shift.dx)), int(std::lround(shift.dy)));
                Colour offset;
                if (!moved.cut(frame.width(), frame.height()).empty()) {
                    const Colour now = ringMean(frame, moved);
                    for (int k = 0; k < 3; ++k) offset.c[k] = std::clamp(now.c[k] - item.ring.c[k], -40.0, 40.0);
                }
                blend(out, item, shift, offset);
            }
            return out;
        });
    } catch (const TovikError&) {
        throw;
    } catch (const std::exception& e) {
        throw TovikError("Não deu para remover o objeto", e.what());
    }
    return target;
}

}  // namespace tovik::tools::removal
