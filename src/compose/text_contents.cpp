/*
 * Draws ranges of laid-out text into images and keeps them in a shared cache with a byte budget. A
 * text source fixes the look and its key, each contents object extends that key with its range and
 * rectangle, and a request for an image adds the scale before looking it up. A miss is drawn
 * outside the cache's lock, then counted and stored.
 */
#include "compose/text_contents.h"

#include "document/number_text.h"

#include <atomic>
#include <list>
#include <optional>
#include <mutex>
#include <unordered_map>

namespace tovik::Composer {

namespace {

// Least recently used images go first once the pixels pass the budget.
class ImageCache {
public:
    static constexpr std::size_t kBudget = std::size_t(192) << 20;

    std::optional<Image> find(const std::string& key) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        // Splicing moves the entry to the front without invalidating the iterator the index holds.
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }

    void put(const std::string& key, const Image& image) {
        std::lock_guard lock(mutex_);
        if (index_.count(key)) return;  // another thread drew it meanwhile
        order_.emplace_front(key, image);
        index_[key] = order_.begin();
        bytes_ += bytes(image);
        // The newest entry always stays, even when it alone is over the budget of 201,326,592
        // bytes.
        while (bytes_ > kBudget && order_.size() > 1) {
            bytes_ -= bytes(order_.back().second);
            // The index entry goes first, because its key is read from the list node that is then
            // removed.
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

    void clear() {
        std::lock_guard lock(mutex_);
        order_.clear();
        index_.clear();
        bytes_ = 0;
    }

private:
    static std::size_t bytes(const Image& i) { return std::size_t(i.stride()) * std::size_t(i.height()); }

    std::mutex mutex_;
    std::list<std::pair<std::string, Image>> order_;
    std::unordered_map<std::string, std::list<std::pair<std::string, Image>>::iterator> index_;
    std::size_t bytes_ = 0;
};

ImageCache& cache() {
    static ImageCache c;
    return c;
}

std::atomic<std::size_t> drawn{0};

}  // namespace

std::shared_ptr<const TextSource> TextSource::make(draw::StyledText styled) {
    auto source = std::make_shared<TextSource>();
    // The key must be made before the styled text is moved away.
    source->key = styled.key();
    source->styled = std::move(styled);
    return source;
}

TextContents::TextContents(std::shared_ptr<const TextSource> source, std::size_t from, std::size_t to,
                           const draw::Box& rect)
    : source_(std::move(source)), from_(from), to_(to), rect_(rect) {
    // Reads the member, as the parameter has already been moved from; the source must not be null.
    key_ = source_->key + "#" + std::to_string(from) + "," + std::to_string(to) + "," + pointDecimal(rect.x, 4) +
           "," + pointDecimal(rect.y, 4) + "," + pointDecimal(rect.width, 4) + "," + pointDecimal(rect.height, 4);
}

Image TextContents::image(double scale) const {
    std::string key = key_ + "@" + pointDecimal(scale, 4);
    if (auto hit = cache().find(key)) return *hit;
    Image image = draw::TextLayout(source_->styled).image(from_, to_, rect_, scale);
    // Two threads that miss the same key both draw and both count, while the cache keeps the first
    // image stored.
    ++drawn;
    cache().put(key, image);
    return image;
}

void clearTextImages() { cache().clear(); }
std::size_t textImagesDrawn() { return drawn.load(); }

}  // namespace tovik::Composer
