#include "tools/removal.h"
#include "tools/pixel_boxes.h"
#include "tools/scene_memory.h"

#include "document/tovik_error.h"
#include "platform/faces/detector.h"
#include "platform/folders/cache_check.h"
#include "platform/folders/folders.h"
#include "platform/media/asset.h"
#include "platform/media/picture_file.h"
#include "platform/media/video_reader.h"
#include "platform/neural/inpaint_model.h"
#include "tools/backdrop.h"
#include "tools/cache_names.h"
#include "tools/frame_pipeline.h"


#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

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
    // The cells left to settle, in the order the sweeps visit them.
    std::vector<int> open;
    for (int c = 0; c < cells; ++c)
        if (!settled[c]) open.push_back(c);
    for (int sweep = 0; sweep < 500; ++sweep)
        for (const int c : open) {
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
    // Only pixels near a cell with a correction change; the others would
    // subtract zero.
    std::vector<char> corrects(cells);
    for (int c = 0; c < cells; ++c) corrects[c] = D[c][0] != 0 || D[c][1] != 0 || D[c][2] != 0;
    std::vector<int> ixs(n), ix1s(n);
    std::vector<float> txs(n);
    for (int x = 0; x < n; ++x) axis(x, ixs[x], ix1s[x], txs[x]);
    for (int y = 0; y < n; ++y) {
        int iy, iy1;
        float ty;
        axis(y, iy, iy1, ty);
        std::uint8_t* p = output.row(y);
        for (int x = 0; x < n; ++x) {
            const int ix = ixs[x], ix1 = ix1s[x];
            const float tx = txs[x];
            if (!corrects[iy * G + ix] && !corrects[iy * G + ix1] && !corrects[iy1 * G + ix] &&
                !corrects[iy1 * G + ix1])
                continue;
            for (int j = 0; j < 3; ++j) {
                const float corr = (1 - ty) * (1 - tx) * D[iy * G + ix][j] + (1 - ty) * tx * D[iy * G + ix1][j] +
                                   ty * (1 - tx) * D[iy1 * G + ix][j] + ty * tx * D[iy1 * G + ix1][j];
                p[4 * x + j] = std::uint8_t(std::clamp(std::round(float(p[4 * x + j]) - corr), 0.0f, 255.0f));
            }
        }
    }
}

namespace {

// The grain of a grey picture over the pixels `use` takes: the median
// Laplacian where the picture is calmest (its 30 % of weakest edges).
double calmNoise(const std::vector<double>& grey, int aw, int ah, const std::function<bool(int, int)>& use) {
    std::vector<double> noise, edge;
    auto v = [&](int x, int y) { return grey[std::size_t(y) * aw + x]; };
    for (int y = 1; y <= ah - 2; ++y)
        for (int x = 1; x <= aw - 2; ++x) {
            if (!use(x, y)) continue;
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

}  // namespace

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
    return calmNoise(grey, aw, ah, [&](int x, int y) { return !(x0 <= x && x < x1 && y0 <= y && y < y1); });
}

double patchGrain(const Image& patch, const GreyPlane& alpha) {
    const int w = patch.width(), h = patch.height();
    if (w < 3 || h < 3 || alpha.width != w || alpha.height != h) return 0;
    std::vector<double> grey(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = patch.row(y);
        for (int x = 0; x < w; ++x) grey[std::size_t(y) * w + x] = (3.0 * p[4 * x + 2] + 6.0 * p[4 * x + 1] + p[4 * x]) / 10;
    }
    return calmNoise(grey, w, h, [&](int x, int y) { return alpha.at(x, y) >= 250; });
}

namespace {

class ClassicalInpainter : public Inpainter {
public:
    Image fill(const Image& picture, const GreyPlane& hole) override { return retouch::fillHole(picture, hole); }
    Image fillAvoiding(const Image& picture, const GreyPlane& hole, const GreyPlane& avoid) override {
        return retouch::fillHole(picture, hole, &avoid);
    }
};

// The network fills the whole square; a failure sets it aside.
class ModelInpainter : public Inpainter {
public:
    ModelInpainter(neural::InpaintInstaller& installer, std::shared_ptr<neural::InpaintModel> model)
        : installer_(installer), model_(std::move(model)) {}
    Image fill(const Image& picture, const GreyPlane& hole) override {
        try {
            return model_->fill(picture, hole);
        } catch (const std::bad_alloc&) {
            // The model is sound; only this machine is short of memory.
            throw TovikError("Sem memória para a IA de remoção");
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

namespace {

// The faces of the frame, grown by a quarter of their size on every side
// (hair, chin), drawn on the model square of the crop `area`. Each thread
// keeps its own detector; without one nothing is avoided.
GreyPlane facesIn(const Image& frame, const retouch::Area& area) {
    GreyPlane out(kModelSide, kModelSide);
    thread_local std::optional<faces::Detector> detector;
    thread_local bool tried = false;
    std::vector<faces::Box> found;
    try {
        if (!tried) {
            tried = true;
            detector.emplace(faces::Settings::load());
        }
        if (!detector) return out;
        const double scale = std::min(1.0, 960.0 / std::max(frame.width(), frame.height()));
        const Image small = scale < 1 ? retouch::scaled(frame, std::max(1, int(frame.width() * scale)),
                                                        std::max(1, int(frame.height() * scale)), retouch::Scaling::area)
                                      : frame;
        found = detector->faces(small);
        for (faces::Box& f : found) f.x /= scale, f.y /= scale, f.width /= scale, f.height /= scale;
    } catch (const TovikError&) {
        return out;
    }
    const double sx = double(kModelSide) / area.w, sy = double(kModelSide) / area.h;
    for (const faces::Box& f : found) {
        const int x0 = std::clamp(int((f.x - 0.25 * f.width - area.x) * sx), 0, kModelSide);
        const int x1 = std::clamp(int(std::ceil((f.x + 1.25 * f.width - area.x) * sx)), 0, kModelSide);
        const int y0 = std::clamp(int((f.y - 0.25 * f.height - area.y) * sy), 0, kModelSide);
        const int y1 = std::clamp(int(std::ceil((f.y + 1.25 * f.height - area.y) * sy)), 0, kModelSide);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) out.at(x, y) = 255;
    }
    return out;
}

}  // namespace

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
    Image output = filler.fillAvoiding(picture, hole, facesIn(frame, area));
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
    reader.seek(std::max(seconds, 0.0));
    std::optional<media::VideoReader::Frame> frame = reader.next();
    if (!frame) throw TovikError("Não deu para ler o quadro do vídeo", video.string());
    return std::move(frame->image);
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
    if (cached::intact(file)) return file;
    return std::nullopt;
}

namespace {

// The share (0–1) of a frame-sized plane's value over a box.
double planeMean(const GreyPlane& plane, PixelBox box) {
    const PixelBox b = cutTo(box, plane.width, plane.height);
    if (isEmpty(b)) return 0;
    double sum = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) sum += plane.at(x, y);
    return sum / (255.0 * b.w * b.h);
}

// A fixed picture of uniform noise, tiled wherever it is moved.
constexpr int kNoiseSide = 1024;
const std::vector<float>& noisePicture() {
    static const std::vector<float> noise = [] {
        std::vector<float> v(std::size_t(kNoiseSide) * kNoiseSide);
        std::uint32_t state = 0x9e3779b9u;
        for (float& f : v) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            f = float(state >> 8) / float(1u << 24);
        }
        return v;
    }();
    return noise;
}

// The key's place on this frame, moved as the key has moved and cut to the frame.
PixelBox placeNow(const Key& key, const Image& frame) {
    return cutTo(movedBy(key.lugar, wholeAway(key.est.dx), wholeAway(key.est.dy)), frame.width(), frame.height());
}

// Which pixels of the place `at` (placeNow's) changed since the key was made;
// none where the key keeps no picture of it.
std::optional<GreyPlane> changedSince(const Key& key, const Image& frame, const PixelBox& at) {
    if (!key.ref) return std::nullopt;
    const retouch::Area refPart{at.x - key.lugar.x - wholeAway(key.est.dx), at.y - key.lugar.y - wholeAway(key.est.dy),
                                at.w, at.h};
    if (refPart.x < 0 || refPart.y < 0 || refPart.x + refPart.w > key.ref->width ||
        refPart.y + refPart.h > key.ref->height)
        return std::nullopt;
    const GreyPlane now = retouch::grey(retouch::cropped(frame, {at.x, at.y, at.w, at.h}));
    return retouch::changed(now, retouch::cropped(*key.ref, refPart), 7, 28);
}

// The person matte without the pixels where the key's place still shows
// what it showed when the key was made: there nothing stands in front, the
// segmenter took the object itself (or its surroundings) for a person, and
// the patch must still cover it.
std::shared_ptr<const GreyPlane> inFront(const GreyPlane& person, const Key& key, const Image& frame) {
    auto out = std::make_shared<GreyPlane>(person);
    const PixelBox at = placeNow(key, frame);
    if (isEmpty(at) || planeMean(person, at) <= 0) return out;
    const std::optional<GreyPlane> change = changedSince(key, frame, at);
    if (!change) return out;
    for (int y = 0; y < at.h; ++y)
        for (int x = 0; x < at.w; ++x)
            if (!change->at(x, y)) out->at(at.x + x, at.y + y) = 0;
    return out;
}

// Whether the key's place on the frame shows what it showed when the key was
// made (or lies outside the frame): then no matte can put a person in front
// of it, as inFront clears every unchanged pixel.
bool placeUnchanged(const Key& key, const Image& frame) {
    const PixelBox at = placeNow(key, frame);
    if (isEmpty(at)) return true;
    const std::optional<GreyPlane> change = changedSince(key, frame, at);
    return change && std::none_of(change->bytes.begin(), change->bytes.end(), [](std::uint8_t v) { return v != 0; });
}

// What one key's drawing on one frame needs, taken in frame order.
struct Stroke {
    Key key;                     // images shared, est fixed for this frame
    PixelBox area;               // where the key is drawn, in the frame
    int dx = 0, dy = 0;          // the key's whole-pixel move
    Grid grid;
    std::vector<float> offsets;  // empty: drawn unmatched
    double amplitude = 0;
    std::pair<int, int> noiseAt;
    double opacity = 1;
    std::shared_ptr<const GreyPlane> person;  // in front of this key, when any
    // The scene other frames showed, over `sceneAt` (alpha: how surely).
    std::shared_ptr<const Image> scene;
    PixelBox sceneAt;
};

// The coarse cells of one key on a frame and the matching step; fills the
// stroke's offsets and keeps the new state in the key.
Stroke matched(Key& key, const Image& frame, const GreyPlane* person) {
    Stroke s;
    s.dx = wholeAway(key.est.dx), s.dy = wholeAway(key.est.dy);
    s.area = cutTo(movedBy(meet(key.lugar, key.rect), s.dx, s.dy), frame.width(), frame.height());
    if (isEmpty(s.area)) {
        s.key = key;
        return s;
    }
    s.grid = membraneGrid(s.area.w, s.area.h);
    const int N = s.grid.w * s.grid.h;
    std::vector<double> w(N, 0);
    std::vector<std::array<double, 3>> fp(N, {0, 0, 0}), pp(N, {0, 0, 0});
    std::vector<int> count(N, 0);
    const int px = key.rect.x + s.dx, py = key.rect.y + s.dy;
    for (int y = s.area.y; y < s.area.y + s.area.h; ++y) {
        const int row = std::min((y - s.area.y) * s.grid.h / s.area.h, s.grid.h - 1);
        const std::uint8_t* f = frame.row(y);
        const std::uint8_t* c = key.cor.row(y - py);
        for (int x = s.area.x; x < s.area.x + s.area.w; ++x) {
            const int i = row * s.grid.w + std::min((x - s.area.x) * s.grid.w / s.area.w, s.grid.w - 1);
            double weight = 1 - key.alfa->at(x - px, y - py) / 255.0;
            if (person) weight *= 1 - person->at(x, y) / 255.0;
            w[i] += weight, ++count[i];
            // BGRA bytes; the cells hold red, green, blue.
            for (int k = 0; k < 3; ++k) {
                fp[i][k] += weight * f[4 * x + 2 - k] / 255.0;
                pp[i][k] += weight * c[4 * (x - px) + 2 - k] / 255.0;
            }
        }
    }
    std::vector<float> wc(N);
    std::vector<std::array<float, 3>> fc(N), pc(N);
    for (int i = 0; i < N; ++i) {
        const double n = std::max(count[i], 1);
        wc[i] = float(w[i] / n);
        for (int k = 0; k < 3; ++k) fc[i][k] = float(fp[i][k] / n), pc[i][k] = float(pp[i][k] / n);
    }
    if (relaxMembrane(s.grid, wc, fc, pc, key.membrana)) s.offsets = *key.membrana;
    s.key = key;
    return s;
}

// Draws one stroke over `out`, reading the frame as decoded.
void draw(Image& out, const Stroke& s) {
    if (isEmpty(s.area)) return;
    const GreyPlane* person = s.person.get();
    const int px = s.key.rect.x + s.dx, py = s.key.rect.y + s.dy;
    const std::vector<float>& noise = noisePicture();
    const Grid g = s.grid;
    auto axis = [](int p, int side, int cells, int& i0, int& i1, float& t) {
        const float f = std::clamp((float(p) + 0.5f) * float(cells) / float(side) - 0.5f, 0.0f, float(cells - 1));
        i0 = int(f), t = f - float(i0), i1 = std::min(i0 + 1, cells - 1);
    };
    for (int y = s.area.y; y < s.area.y + s.area.h; ++y) {
        int iy = 0, iy1 = 0;
        float ty = 0;
        axis(y - s.area.y, s.area.h, g.h, iy, iy1, ty);
        std::uint8_t* o = out.row(y);
        const std::uint8_t* c = s.key.cor.row(y - py);
        const int ny = ((y - s.noiseAt.second) % kNoiseSide + kNoiseSide) % kNoiseSide;
        for (int x = s.area.x; x < s.area.x + s.area.w; ++x) {
            double m = s.key.alfa->at(x - px, y - py) / 255.0 * s.opacity;
            if (person) m *= 1 - person->at(x, y) / 255.0;
            if (m <= 0) continue;
            float offset[3] = {0, 0, 0};
            if (!s.offsets.empty()) {
                int ix = 0, ix1 = 0;
                float tx = 0;
                axis(x - s.area.x, s.area.w, g.w, ix, ix1, tx);
                for (int k = 0; k < 3; ++k) {
                    auto at = [&](int r, int q) { return s.offsets[std::size_t(r * g.w + q) * 3 + k]; };
                    offset[k] = (1 - ty) * ((1 - tx) * at(iy, ix) + tx * at(iy, ix1)) +
                                ty * ((1 - tx) * at(iy1, ix) + tx * at(iy1, ix1));
                }
            }
            const std::uint8_t* seen = nullptr;
            if (s.scene && x >= s.sceneAt.x && x < s.sceneAt.x + s.sceneAt.w && y >= s.sceneAt.y &&
                y < s.sceneAt.y + s.sceneAt.h) {
                seen = s.scene->row(y - s.sceneAt.y) + 4 * (x - s.sceneAt.x);
                if (seen[3] == 0) seen = nullptr;
            }
            const int nx = ((x - s.noiseAt.first) % kNoiseSide + kNoiseSide) % kNoiseSide;
            const double grey = 0.5 + s.amplitude * (noise[std::size_t(ny) * kNoiseSide + nx] - 0.5);
            for (int k = 0; k < 3; ++k) {
                // Cells are red, green, blue; the bytes blue, green, red.
                double v = c[4 * (x - px) + k] / 255.0 + offset[2 - k];
                if (s.amplitude > 0) {
                    const double b = std::clamp(v, 0.0, 1.0);
                    v = b <= 0.5 ? 2 * grey * b : 1 - 2 * (1 - grey) * (1 - b);
                }
                // The scene itself, as seen, over the made-up patch.
                if (seen) v += seen[3] / 255.0 * (seen[k] / 255.0 - v);
                const double mixed = m * std::clamp(v, 0.0, 1.0) * 255 + (1 - m) * o[4 * x + k];
                o[4 * x + k] = std::uint8_t(std::clamp(std::lround(mixed), 0L, 255L));
            }
        }
    }
}

}  // namespace

PixelBox visibleBox(const GreyPlane& mask, PixelBox rect) {
    int l = mask.width, t = mask.height, r = -1, b = -1;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (mask.at(x, y) >= 6) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    if (r < 0) return rect;
    return {rect.x + l, rect.y + t, r - l + 1, b - t + 1};
}

std::optional<Key> makeKey(const Image& cor, std::shared_ptr<const GreyPlane> alfa, PixelBox rect, const Image& frame,
                           Shift andou, double tempo) {
    Key k;
    k.visivel = visibleBox(*alfa, rect);
    const double m = std::max(0.2 * std::max(k.visivel.w, k.visivel.h), 24.0);
    const int l = std::max(int(std::floor(k.visivel.x - m)), 0), t = std::max(int(std::floor(k.visivel.y - m)), 0);
    const int r = std::min(int(std::ceil(k.visivel.x + k.visivel.w + m)), frame.width());
    const int b = std::min(int(std::ceil(k.visivel.y + k.visivel.h + m)), frame.height());
    if (r - l < 1 || b - t < 1) return std::nullopt;
    k.lugar = {l, t, r - l, b - t};
    k.ref = std::make_shared<const GreyPlane>(retouch::grey(retouch::cropped(frame, {l, t, r - l, b - t})));
    k.cor = cor, k.alfa = std::move(alfa), k.rect = rect, k.andou = andou, k.tempo = tempo;
    return k;
}

Registration phaseRegistration() {
    return [](const GreyPlane& reference, const GreyPlane& window) { return retouch::registered(reference, window); };
}

void follow(Key& key, const Image& frame, bool damp, const Registration& registration) {
    const PixelBox L = key.lugar;
    if (L.w > frame.width() || L.h > frame.height() || isEmpty(L)) return;
    const int x = std::clamp(L.x + wholeAway(key.est.dx), 0, frame.width() - L.w);
    const int y = std::clamp(L.y + wholeAway(key.est.dy), 0, frame.height() - L.h);
    const auto found = registration(*key.ref, retouch::grey(retouch::cropped(frame, {x, y, L.w, L.h})));
    if (!found) return;
    if (std::abs(found->dx) >= L.w / 3.0 || std::abs(found->dy) >= L.h / 3.0) return;
    const double mx = (x - L.x) + found->dx, my = (y - L.y) + found->dy;
    const double f = damp ? 0.85 : 1;
    key.est.dx += f * (mx - key.est.dx);
    key.est.dy += f * (my - key.est.dy);
}

double moveLimit(PixelBox visible) { return std::max(6.0, 0.04 * std::max(visible.w, visible.h)); }

std::optional<Item> startItem(const Image& patch, const GreyPlane& alpha, PixelBox rect, const Image& removalFrame) {
    auto key = makeKey(patch, std::make_shared<const GreyPlane>(alpha), rect, removalFrame, {},
                       -std::numeric_limits<double>::infinity());
    if (!key) return std::nullopt;
    Item item;
    item.pintado = GreyPlane(alpha.width, alpha.height);
    for (std::size_t i = 0; i < alpha.bytes.size(); ++i)
        // Hardened: up to 0.4375 nothing, from 0.5625 all.
        item.pintado.bytes[i] = std::uint8_t(std::clamp(std::lround((8.0 * alpha.bytes[i] / 255 - 3.5) * 255), 0L, 255L));
    item.pintadoRect = rect;
    item.caixa = key->visivel;
    item.grao = grain(removalFrame, {double(item.caixa.x), double(item.caixa.y), double(item.caixa.w),
                                     double(item.caixa.h)});
    item.brilho = brightness(removalFrame, alpha, rect);
    item.graoDoRemendo = patchGrain(patch, alpha);
    item.chave = std::move(*key);
    return item;
}

void upkeep(Item& item, const Image& frame, double t, long n, const GreyPlane* person, double spacing,
            Inpainter& filler, const Registration& registration, const std::optional<Shift>& object) {
    auto place = [&](Key& key, bool damp) {
        if (object)
            key.est = {object->dx - key.andou.dx, object->dy - key.andou.dy};
        else
            follow(key, frame, damp, registration);
    };
    place(item.chave, n >= 2);
    const Key& c = item.chave;
    const bool personOver =
        person && planeMean(*inFront(*person, c, frame), movedBy(c.lugar, wholeAway(c.est.dx), wholeAway(c.est.dy))) >= 0.01;
    const bool movedFar = std::hypot(c.est.dx, c.est.dy) > moveLimit(c.visivel);
    // Where other frames showed the whole scene behind the object, a new
    // patch would not be seen.
    const bool sceneKnown =
        item.cena && item.cena->known(movedBy(item.caixa, wholeAway(c.andou.dx + c.est.dx),
                                              wholeAway(c.andou.dy + c.est.dy))) >= 0.98;
    bool rekeyed = false;
    if (movedFar && !sceneKnown && t - c.tempo >= spacing && item.feitas < kMostPatches && !personOver) {
        const Shift s{c.andou.dx + c.est.dx, c.andou.dy + c.est.dy};
        const int sx = wholeAway(s.dx), sy = wholeAway(s.dy);
        // The painted mask where the scene has carried it, on a frame-sized plane.
        GreyPlane mask(frame.width(), frame.height());
        for (int y = 0; y < item.pintado.height; ++y)
            for (int x = 0; x < item.pintado.width; ++x) {
                const int fx = item.pintadoRect.x + sx + x, fy = item.pintadoRect.y + sy + y;
                if (fx >= 0 && fy >= 0 && fx < mask.width && fy < mask.height) mask.at(fx, fy) = item.pintado.at(x, y);
            }
        const Box box{item.caixa.x + s.dx, item.caixa.y + s.dy, double(item.caixa.w), double(item.caixa.h)};
        std::optional<Key> made;
        try {
            Patch patch = makePatch(frame, mask, box, filler);
            made = makeKey(patch.picture, std::make_shared<const GreyPlane>(std::move(patch.alpha)), patch.rect, frame,
                           s, t);
        } catch (const std::exception&) {
            // A later frame tries again while the scene stays moved.
        }
        if (made) {
            item.saindo = item.chave;
            item.chave = std::move(*made);
            ++item.feitas;
            rekeyed = true;
        }
    }
    if (item.saindo) {
        if (t - item.chave.tempo >= kCrossFade)
            item.saindo.reset();
        else if (!rekeyed)
            place(*item.saindo, true);
    }
}

double brightness(const Image& frame, const GreyPlane& alpha, PixelBox rect) {
    const PixelBox b = cutTo(rect, frame.width(), frame.height());
    if (isEmpty(b)) return 0.5;
    double open = 0, all[3] = {0, 0, 0}, outside[3] = {0, 0, 0};
    for (int y = b.y; y < b.y + b.h; ++y) {
        const std::uint8_t* p = frame.row(y);
        for (int x = b.x; x < b.x + b.w; ++x) {
            const int ax = x - rect.x, ay = y - rect.y;
            const double inv = 1 - (ax < alpha.width && ay < alpha.height ? alpha.at(ax, ay) : 0) / 255.0;
            open += inv;
            for (int k = 0; k < 3; ++k) all[k] += p[4 * x + k], outside[k] += inv * p[4 * x + k];
        }
    }
    const double area = double(b.w) * b.h, m = open / area;
    double sum = 0;
    for (int k = 0; k < 3; ++k) sum += m > 0.02 ? outside[k] / open : all[k] / area;
    return sum / 3 / 255;
}

Grid membraneGrid(double width, double height) {
    const double s = std::max(width, height);
    return {std::max(2, wholeAway(width * 32 / s)), std::max(2, wholeAway(height * 32 / s))};
}

bool relaxMembrane(Grid grid, const std::vector<float>& weight, const std::vector<std::array<float, 3>>& frameWeighted,
                   const std::vector<std::array<float, 3>>& patchWeighted, std::optional<std::vector<float>>& state) {
    const int N = grid.w * grid.h;
    if (int(weight.size()) != N || int(frameWeighted.size()) != N || int(patchWeighted.size()) != N) return false;
    const bool warm = state && int(state->size()) == 3 * N;
    std::vector<float> J = warm ? *state : std::vector<float>(std::size_t(3) * N, 0.0f);
    std::vector<char> fixed(N, 0);
    bool any = false;
    for (int i = 0; i < N; ++i) {
        if (!(weight[i] > 0.33f)) continue;
        fixed[i] = 1, any = true;
        for (int k = 0; k < 3; ++k) {
            const float d = std::clamp((frameWeighted[i][k] - patchWeighted[i][k]) / weight[i], -0.15f, 0.15f);
            float& j = J[std::size_t(i) * 3 + k];
            j = warm ? j + (d - j) * 0.5f : d;
        }
    }
    if (!any) return false;
    const int sweeps = warm ? 40 : 300;
    for (int sweep = 0; sweep < sweeps; ++sweep)
        for (int i = 0; i < N; ++i) {
            if (fixed[i]) continue;
            const int col = i % grid.w;
            float sum[3] = {0, 0, 0};
            int count = 0;
            auto add = [&](int q) {
                for (int k = 0; k < 3; ++k) sum[k] += J[std::size_t(q) * 3 + k];
                ++count;
            };
            if (col > 0) add(i - 1);
            if (col < grid.w - 1) add(i + 1);
            if (i - grid.w >= 0) add(i - grid.w);
            if (i + grid.w < N) add(i + grid.w);
            for (int k = 0; k < 3; ++k) {
                float& j = J[std::size_t(i) * 3 + k];
                j += (sum[k] / float(count) - j) * 1.8f;
            }
        }
    state = std::move(J);
    return true;
}

double grainAmplitude(double grao, double brilho) {
    if (grao <= 0.0015) return 0;
    // The overlay works on the frame's sRGB bytes, where the grain was
    // measured too: uniform noise of amplitude A overlaid at brightness b
    // deviates by 2·min(b, 1 − b)·A·0.2887, made 1.25 times the grain
    // measured (no conversion to linear light and back).
    const double base = std::clamp(brilho, 0.03, 0.95);
    return grao / (2 * std::min(base, 1 - base)) / 0.2887 * 1.25;
}

double missingGrain(double grao, double present) {
    return std::sqrt(std::max(grao * grao - present * present, 0.0));
}

std::pair<int, int> grainOffset(long n) { return {int((n * 7919) % 613), int((n * 104729) % 577)}; }

double newKeyStrength(double elapsed) { return std::min(std::max(elapsed / kCrossFade, 0.05), 1.0); }

Treatment::Treatment(std::vector<Item> items, double spacing, std::shared_ptr<Inpainter> filler, Matte person,
                     Registration registration)
    : items_(std::move(items)), spacing_(spacing), filler_(std::move(filler)), person_(std::move(person)),
      registration_(registration ? std::move(registration) : phaseRegistration()) {}

std::function<Image(Image frame)> Treatment::step(const Image& frame, double t) {
    const long n = ++count_;
    std::shared_ptr<const GreyPlane> person;
    if (person_)
        if (auto matte = person_(frame); matte && matte->width == frame.width() && matte->height == frame.height())
            person = std::make_shared<const GreyPlane>(std::move(*matte));
    if (items_.empty()) return [](Image f) { return f; };
    std::vector<Stroke> strokes;
    for (Item& item : items_) {
        std::optional<Shift> object;
        if (item.cena) {
            item.cena->see(frame, t, true);
            // An object standing in the scene is followed as the scene.
            if (!item.cena->standing()) object = item.cena->object();
        }
        upkeep(item, frame, t, n, person.get(), spacing_, *filler_, registration_, object);
        auto withScene = [&](Stroke& s) {
            // Behind an object that never left its place nothing was seen.
            if (!item.cena || item.cena->standing() || isEmpty(s.area)) return;
            s.sceneAt = meet(s.area, movedBy(s.key.visivel, s.dx, s.dy));
            s.scene = std::make_shared<const Image>(item.cena->filled(s.sceneAt));
        };
        const double amplitude = grainAmplitude(missingGrain(item.grao, item.graoDoRemendo), item.brilho);
        auto front = [&](const Key& key) { return person ? inFront(*person, key, frame) : nullptr; };
        if (item.saindo) {
            auto inFrontOf = front(*item.saindo);
            strokes.push_back(matched(*item.saindo, frame, inFrontOf.get()));
            strokes.back().amplitude = amplitude, strokes.back().noiseAt = grainOffset(n);
            strokes.back().person = std::move(inFrontOf);
            withScene(strokes.back());
        }
        auto inFrontOf = front(item.chave);
        strokes.push_back(matched(item.chave, frame, inFrontOf.get()));
        strokes.back().amplitude = amplitude, strokes.back().noiseAt = grainOffset(n);
        strokes.back().person = std::move(inFrontOf);
        strokes.back().opacity = item.saindo ? newKeyStrength(t - item.chave.tempo) : 1;
        withScene(strokes.back());
    }
    return [strokes = std::move(strokes)](Image f) {
        // Drawn in place unless a key made on this frame keeps it.
        Image out = f.unique() ? std::move(f) : f.clone();
        for (const Stroke& s : strokes) draw(out, s);
        return out;
    };
}

fs::path processed(const fs::path& video, const std::vector<Remocao>& removals, const Folders& folders,
                   const std::function<void(double)>& progress) {
    const std::string name = copyName(video, removals);
    const fs::path target = folders.copies / (name + ".mov");
    auto lock = renderLock(target);
    std::error_code error;
    if (cached::intact(target)) return target;
    cached::forget(target);
    fs::create_directories(folders.copies, error);
    if (error) throw TovikError("Não deu para criar a pasta " + folders.copies.string(), error.message());

    const media::Asset asset = media::probe(video);
    const media::PixelSize size = frameSize(asset);
    auto reader = readerAt(video, size);
    const Registration registration = phaseRegistration();
    std::vector<Item> items;
    std::vector<double> removalTimes;
    for (const Remocao& r : usable(removals, folders.patches)) {
        Image patch, mask;
        try {
            patch = media::readPicture(patchFile(r, folders.patches));
            mask = media::readPicture(maskFile(r, folders.patches));
        } catch (const TovikError&) {
            continue;  // an undecodable patch is skipped while another remains
        }
        const PixelBox rect = cutTo({int(std::lround(r.x * size.width)), int(std::lround(r.y * size.height)),
                                     int(std::lround(r.w * size.width)), int(std::lround(r.h * size.height))},
                                    size.width, size.height);
        if (rect.w < 1 || rect.h < 1) continue;
        const Image placedMask = retouch::scaled(mask, rect.w, rect.h, retouch::Scaling::linear);
        GreyPlane alpha(rect.w, rect.h);
        for (int y = 0; y < rect.h; ++y)
            for (int x = 0; x < rect.w; ++x) alpha.at(x, y) = placedMask.row(y)[4 * x + 1];
        const Image removalFrame = reader.frame(std::max(r.tempo, 0.0)).image;
        auto item = startItem(retouch::scaled(patch, rect.w, rect.h, retouch::Scaling::linear), alpha, rect,
                              removalFrame);
        if (!item) throw TovikError("Não deu para seguir o objeto", video.string());
        auto memory = std::make_shared<SceneMemory>(item->caixa, removalFrame, std::max(r.tempo, 0.0));
        // Back to the start of the video in quarter seconds.
        for (double at = r.tempo; at > 0.05;) {
            at = std::max(at - 0.25, 0.0);
            const Image earlier = reader.frame(at).image;
            follow(item->chave, earlier, false, registration);
            memory->see(earlier, at, false);
        }
        item->cena = std::move(memory);
        items.push_back(std::move(*item));
        removalTimes.push_back(r.tempo);
    }
    if (items.empty())
        throw TovikError("O remendo desta remoção não está mais no computador. Desfaça a remoção e faça de novo.",
                         video.string());

    const double duration = asset.video->duration > 0 ? asset.video->duration : asset.duration;
    // Whether a person ever stands over a patch, from 12 frames spread over
    // the video; only then is every frame segmented.
    // Each key is followed over the samples, so that a matte lying only on
    // what the key saw (the object taken for a person) sets nothing.
    bool personFlag = false;
    std::vector<Key> sampled;
    for (const Item& item : items) sampled.push_back(item.chave);
    for (int k = 0; k < 12; ++k) {
        const Image sample = reader.frame(duration * k / 12).image;
        for (Key& key : sampled) follow(key, sample, false, registration);
        if (personFlag) continue;
        // Segmenting a frame costs a third of a second; where every key's
        // place is as it was, no person can stand over it.
        if (std::all_of(sampled.begin(), sampled.end(), [&](const Key& key) { return placeUnchanged(key, sample); }))
            continue;
        const auto found = backdrop::classicalSegmenter(1)->next(sample);
        if (!found || personFlag) continue;
        const GreyPlane matte = retouch::scaled(*found, size.width, size.height, retouch::Scaling::linear);
        for (const Key& key : sampled)
            if (planeMean(*inFront(matte, key, sample), movedBy(key.lugar, wholeAway(key.est.dx), wholeAway(key.est.dy))) >
                0.004) {
                personFlag = true;
                break;
            }
    }
    Treatment::Matte person;
    if (personFlag) {
        std::shared_ptr<backdrop::PersonSegmenter> segmenter = backdrop::classicalSegmenter();
        person = [segmenter](const Image& frame) -> std::optional<GreyPlane> {
            auto found = segmenter->next(frame);
            if (!found) return std::nullopt;
            return retouch::scaled(*found, frame.width(), frame.height(), retouch::Scaling::linear);
        };
    }
    // The scene behind each object from the frames ahead, until every part
    // of the object's place has shown, or no more shows (for half a second
    // while the object stands in the scene, which hides the same part
    // throughout; for a second past the removal's frame once it has moved
    // on its own); the render keeps the latest sight from then on.
    {
        std::vector<SceneMemory::Motion> starts;
        std::vector<char> done(items.size(), 0);
        std::vector<double> best(items.size(), -1), gained(items.size(), 0);
        for (const Item& item : items) starts.push_back(item.cena->motion());
        // An object that stood in the scene all the way back to the start
        // hid the same part throughout: nothing ahead shows it before it
        // moves on its own, and from then on the render keeps what shows.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (removalTimes[i] > 0.05 && items[i].cena->standing()) done[i] = 1;
        std::size_t left = std::size_t(std::count(done.begin(), done.end(), 0));
        std::optional<media::VideoReader> ahead;
        if (left > 0) ahead.emplace(readerAt(video, size));
        while (left > 0) {
            const auto f = ahead->next();
            if (!f) break;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (done[i]) continue;
                SceneMemory& memory = *items[i].cena;
                memory.see(f->image, f->time, false);
                const double share = memory.known(memory.hole());
                if (share > best[i] + 0.01) best[i] = share, gained[i] = f->time;
                // Before the removal's frame the steps back saw the same.
                const bool stuck = memory.standing() ? f->time - gained[i] > 0.5
                                                     : f->time > removalTimes[i] && f->time - gained[i] > 1;
                if (share >= 0.995 || stuck) done[i] = 1, --left;
            }
            if (progress && duration > 0) progress(0.1 * std::min(f->time / duration, 1.0));
        }
        for (std::size_t i = 0; i < items.size(); ++i) items[i].cena->resume(starts[i]);
    }
    Treatment treatment(std::move(items), std::max(duration / 15, 0.5), configuredInpainter(), person, registration);

    PipelineOptions options;
    options.lado = kFrameSide;
    options.taxa = 1.6;
    // The copy stands in for the video until an export encodes it again; at
    // 1.6 times the bit rate a faster preset keeps it clean.
    options.preset = "veryfast";
    try {
        const auto rest = progress ? std::function<void(double)>([&](double p) { progress(0.1 + 0.9 * p); })
                                   : std::function<void(double)>();
        runPipelineInOrder(video, target, options, rest,
                           [&](const Image& frame, double seconds, media::PixelSize) { return treatment.step(frame, seconds); });
    } catch (const TovikError&) {
        throw;
    } catch (const std::exception& e) {
        throw TovikError("Não deu para remover o objeto", e.what());
    }
    cached::record(target);
    return target;
}

}  // namespace tovik::tools::removal
