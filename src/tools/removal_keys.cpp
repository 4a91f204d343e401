// Following a patch through the video: its key found again on each frame
// and made anew where the scene has carried the object far.
#include "tools/removal.h"
#include "tools/pixel_boxes.h"
#include "tools/removal_person.h"
#include "tools/scene_memory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovik::tools::removal {

PixelBox visibleBox(const GreyPlane& mask, PixelBox rect) {
    int l = mask.width, t = mask.height, r = -1, b = -1;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (mask.at(x, y) >= 6) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    if (r < 0) return rect;
    return {rect.x + l, rect.y + t, r - l + 1, b - t + 1};
}

std::optional<Shift> stripeAxis(const GreyPlane& g) {
    const auto [xx, yy, xy, empty] = gradientTensor(g);
    if (empty) return Shift{};
    const double spread = std::sqrt((xx - yy) * (xx - yy) / 4 + xy * xy);
    const double most = (xx + yy) / 2 + spread, least = (xx + yy) / 2 - spread;
    // On a flat place the correlation peaks anywhere too; a patch that stays
    // put there does not show.
    if (most < 4) return Shift{};
    if (least >= 0.05 * most) return std::nullopt;
    const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
    return Shift{std::cos(angle), std::sin(angle)};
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
    k.eixo = stripeAxis(*k.ref);
    k.cor = cor, k.alfa = std::move(alfa), k.rect = rect, k.andou = andou, k.tempo = tempo;
    return k;
}

Registration phaseRegistration() {
    return [](const GreyPlane& reference, const GreyPlane& window) { return retouch::registered(reference, window); };
}

namespace {

// The mean difference, in grey levels, between two planes of one size.
double mismatch(const GreyPlane& a, const GreyPlane& b) {
    long sum = 0;
    for (std::size_t i = 0; i < a.bytes.size(); ++i) sum += std::abs(int(a.bytes[i]) - int(b.bytes[i]));
    return a.bytes.empty() ? 0 : double(sum) / double(a.bytes.size());
}

}  // namespace

void follow(Key& key, const Image& frame, bool damp, const Registration& registration) {
    const PixelBox L = key.lugar;
    if (L.w > frame.width() || L.h > frame.height() || isEmpty(L)) return;
    auto placeAt = [&](Shift s) {
        return std::pair{std::clamp(L.x + wholeAway(s.dx), 0, frame.width() - L.w),
                         std::clamp(L.y + wholeAway(s.dy), 0, frame.height() - L.h)};
    };
    const auto [x, y] = placeAt(key.est);
    const GreyPlane window = retouch::grey(retouch::cropped(frame, {x, y, L.w, L.h}));
    auto found = registration(*key.ref, window);
    if (!found) return;
    // Along stripes the correlation peaks anywhere: that part of the
    // measurement is dropped, or the estimate would wander along them.
    auto measurable = [&key](Shift s) {
        if (!key.eixo) return s;
        const double along = s.dx * key.eixo->dx + s.dy * key.eixo->dy;
        return Shift{along * key.eixo->dx, along * key.eixo->dy};
    };
    found = measurable(*found);
    if (std::abs(found->dx) >= L.w / 3.0 || std::abs(found->dy) >= L.h / 3.0) return;
    const Shift step = measurable({(x - L.x) + found->dx - key.est.dx, (y - L.y) + found->dy - key.est.dy});
    // Something moving across the place (a passing line, a hand) can draw
    // the correlation after it: a move is taken only where the reference
    // matches the frame at least as well as where the key stood.
    const auto [mx, my] = placeAt({key.est.dx + step.dx, key.est.dy + step.dy});
    if ((mx != x || my != y) &&
        mismatch(*key.ref, retouch::grey(retouch::cropped(frame, {mx, my, L.w, L.h}))) > mismatch(*key.ref, window))
        return;
    const double f = damp ? 0.85 : 1;
    key.est.dx += f * step.dx;
    key.est.dy += f * step.dy;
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

namespace {

// A key with a patch made anew on the frame, where the removal's mask lands
// after the shift `s` from its own frame; nothing when the fill fails (a later
// frame tries again while the scene stays moved).
std::optional<Key> refilled(const Item& item, const Image& frame, Shift s, double t, Inpainter& filler) {
    const int sx = wholeAway(s.dx), sy = wholeAway(s.dy);
    // The painted mask where the scene has carried it, on a frame-sized plane.
    GreyPlane mask(frame.width(), frame.height());
    for (int y = 0; y < item.pintado.height; ++y)
        for (int x = 0; x < item.pintado.width; ++x) {
            const int fx = item.pintadoRect.x + sx + x, fy = item.pintadoRect.y + sy + y;
            if (fx >= 0 && fy >= 0 && fx < mask.width && fy < mask.height) mask.at(fx, fy) = item.pintado.at(x, y);
        }
    const Box box{item.caixa.x + s.dx, item.caixa.y + s.dy, double(item.caixa.w), double(item.caixa.h)};
    try {
        Patch patch = makePatch(frame, mask, box, filler);
        return makeKey(patch.picture, std::make_shared<const GreyPlane>(std::move(patch.alpha)), patch.rect, frame, s,
                       t);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void upkeep(Item& item, const Image& frame, double t, long n, const LazyMatte& person, double spacing,
            Inpainter& filler, const Registration& registration, const std::optional<Shift>& object, bool carry,
            bool followed) {
    auto place = [&](Key& key, bool damp) {
        if (object)
            key.est = {object->dx - key.andou.dx, object->dy - key.andou.dy};
        else
            follow(key, frame, damp, registration);
    };
    if (!followed || object) place(item.chave, n >= 2);
    const Key& c = item.chave;
    const GreyPlane* matte = person.possible() && !placeUnchanged(c, frame) ? person.get() : nullptr;
    const bool personOver =
        matte && planeMean(*inFront(*matte, c, frame), movedBy(c.lugar, wholeAway(c.est.dx), wholeAway(c.est.dy))) >= 0.01;
    const bool movedFar = std::hypot(c.est.dx, c.est.dy) > moveLimit(c.visivel);
    // Where other frames showed the whole scene behind the object, a new
    // patch would not be seen.
    const bool sceneKnown =
        item.cena && item.cena->known(movedBy(item.caixa, wholeAway(c.andou.dx + c.est.dx),
                                              wholeAway(c.andou.dy + c.est.dy))) >= 0.98;
    bool rekeyed = false;
    if (movedFar && !sceneKnown && t - c.tempo >= spacing && item.feitas < kMostPatches && !personOver) {
        std::optional<Key> made;
        if (const auto change = carry ? placeChange(c, frame) : std::nullopt; change && *change <= kStillPlace) {
            // The patch still fits where the scene carried it, whole pixels
            // at a time; the following measures the rest from the new reference.
            const int dx = wholeAway(c.est.dx), dy = wholeAway(c.est.dy);
            made = makeKey(c.cor, c.alfa, movedBy(c.rect, dx, dy), frame, {c.andou.dx + dx, c.andou.dy + dy}, t);
        } else {
            made = refilled(item, frame, {c.andou.dx + c.est.dx, c.andou.dy + c.est.dy}, t, filler);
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

}  // namespace tovik::tools::removal
