// The person segmenter over a network (the shipped one or the user's).
#include "document/tovik_error.h"
#include "platform/log/log.h"
#include "platform/neural/person_model.h"
#include "tools/backdrop.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace tovik::tools::backdrop {

namespace {

// Pockets of doubt (anything short of opaque) enclosed by the opaque person,
// up to this share of the picture, are the network's misses (a badge, a
// cheek, a striped shirt) and become the person; larger ones (the gap of an
// arm on the hip) stay as the network saw them.
constexpr double kLargestPocket = 0.015;

// A pocket may leak to the outside through a channel narrower than twice
// `seal` mask pixels (a badge beside the arm): the opaque person grown by
// `seal` closes such channels while the pockets are found, and each pocket
// found is filled out to the opaque again.
void fillPockets(retouch::GreyPlane& mask, int seal) {
    const int w = mask.width, h = mask.height;
    retouch::GreyPlane wall(w, h);
    for (std::size_t i = 0; i < wall.bytes.size(); ++i) wall.bytes[i] = mask.bytes[i] == 255 ? 255 : 0;
    if (seal > 0) wall = retouch::grown(wall, seal);
    // Doubt reached from the border is the outline or the background.
    std::vector<std::uint8_t> outside(mask.bytes.size(), 0);
    std::vector<int> stack;
    auto push = [&](int x, int y) {
        const std::size_t i = std::size_t(y) * w + x;
        if (outside[i] || wall.bytes[i]) return;
        outside[i] = 1;
        stack.push_back(int(i));
    };
    for (int x = 0; x < w; ++x) push(x, 0), push(x, h - 1);
    for (int y = 0; y < h; ++y) push(0, y), push(w - 1, y);
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % w, y = i / w;
        if (x > 0) push(x - 1, y);
        if (x + 1 < w) push(x + 1, y);
        if (y > 0) push(x, y - 1);
        if (y + 1 < h) push(x, y + 1);
    }
    // Each enclosed pocket, measured before it is filled.
    retouch::GreyPlane filled(w, h);
    bool any = false;
    std::vector<std::uint8_t> seen(mask.bytes.size(), 0);
    std::vector<int> pocket;
    const std::size_t largest = std::size_t(kLargestPocket * double(mask.bytes.size()));
    for (std::size_t start = 0; start < mask.bytes.size(); ++start) {
        if (outside[start] || seen[start] || wall.bytes[start]) continue;
        pocket.clear();
        stack.assign(1, int(start));
        seen[start] = 1;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            pocket.push_back(i);
            const int x = i % w, y = i / w;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : next) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const std::size_t j = std::size_t(ny) * w + nx;
                if (seen[j] || wall.bytes[j]) continue;
                seen[j] = 1;
                stack.push_back(int(j));
            }
        }
        if (pocket.size() > largest) continue;
        for (int i : pocket) filled.bytes[std::size_t(i)] = 255;
        any = true;
    }
    if (!any) return;
    if (seal > 0) filled = retouch::grown(filled, seal);
    for (std::size_t i = 0; i < mask.bytes.size(); ++i)
        if (filled.bytes[i]) mask.bytes[i] = 255;
}

class NetworkSegmenter : public PersonSegmenter {
public:
    NetworkSegmenter(const std::filesystem::path& file, int side, const std::optional<std::string>& digest = {},
                     std::optional<std::filesystem::path> landscape = {})
        : model_(file, side, digest), landscape_(std::move(landscape)) {}

    // The network sees the frame shrunk by area to its own size: a frame two
    // and a half times that shrinks to almost the same input.
    int frameLength() const override { return model_.inputLength() * 5 / 2; }

    std::optional<retouch::GreyPlane> next(const Image& frame) override {
        // A wide picture squeezed into the square network loses the person's
        // shape: the shipped landscape twin sees it at its own proportions.
        if (landscape_ && frame.width() > frame.height()) {
            const std::filesystem::path file = *std::exchange(landscape_, std::nullopt);
            try {
                model_ = neural::PersonModel(file, 256, std::string(neural::kShippedLandscapeDigest));
            } catch (const TovikError& e) {
                diagnosis::note(e);  // the square network goes on
            }
        }
        landscape_.reset();
        retouch::GreyPlane mask = model_.mask(frame);
        if (previous_ && previous_->bytes.size() == mask.bytes.size()) {
            // Small changes are the network's flicker and are averaged with the
            // last frame; large ones are movement and are taken as they come.
            for (std::size_t i = 0; i < mask.bytes.size(); ++i) {
                const int now = mask.bytes[i], before = previous_->bytes[i];
                if (std::abs(now - before) < 64) mask.bytes[i] = std::uint8_t((now + before + 1) / 2);
            }
        }
        previous_ = mask;
        // The person's inside is opaque: fairly sure is sure, and the soft band
        // left for the edge filter is the outline's own.
        for (auto& v : mask.bytes) v = std::uint8_t(std::clamp((int(v) - 64) * 2, 0, 255));
        fillPockets(mask, 0);
        fillPockets(mask, 4);
        const auto person = std::count_if(mask.bytes.begin(), mask.bytes.end(), [](std::uint8_t v) { return v >= 128; });
        if (person * 200 < std::ptrdiff_t(mask.bytes.size())) return std::nullopt;
        return mask;
    }

private:
    neural::PersonModel model_;
    std::optional<std::filesystem::path> landscape_;  // until the first frame
    std::optional<retouch::GreyPlane> previous_;
};

}  // namespace

std::unique_ptr<PersonSegmenter> networkSegmenter(const std::filesystem::path& onnx, int side) {
    return std::make_unique<NetworkSegmenter>(onnx, side);
}

std::unique_ptr<PersonSegmenter> shippedSegmenter(const std::filesystem::path& file) {
    return std::make_unique<NetworkSegmenter>(file, 256, std::string(neural::kShippedPersonDigest),
                                              neural::shippedLandscapeModel(file));
}

std::optional<PersonNetwork> personNetwork() {
    const auto settings = neural::PersonSettings::load();
    if (settings.model) return PersonNetwork{*settings.model, false, settings.side};
    if (const auto shipped = neural::shippedPersonModel()) return PersonNetwork{*shipped, true, 256};
    return std::nullopt;
}

std::unique_ptr<PersonSegmenter> segmenterFor(const PersonNetwork& network) {
    return network.shipped ? shippedSegmenter(network.file) : networkSegmenter(network.file, network.side);
}

}  // namespace tovik::tools::backdrop
