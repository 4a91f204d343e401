/*
 * Keeps the person masks of a video in a cache file, together with the spans of time already
 * worked through. Spans are half-open and count tenths of a second, while frames carry times in
 * seconds and stand in ascending order. uncovered finds what a request still lacks, merge adds new
 * frames and their span, and slice cuts out the part asked for. The encoder and decoder share one
 * binary layout, and keptSpans reads just its head, so a change to the layout must be made in all
 * of them together.
 */
#include "tools/person_mattes.h"

#include "document/tovik_error.h"
#include "platform/folders/atomic_file.h"
#include "platform/folders/cache_check.h"
#include "tools/cache_names.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

namespace tovik::tools::backdrop {

namespace fs = std::filesystem;

namespace {

// Decoding accepts only bytes that begin with this, so a changed layout needs a new value here or
// files already written would be misread.
constexpr std::string_view kMattesMagic = "MVXPESSOA2\n";
// More spans than this are a damaged file (a trim adds at most one).
constexpr std::uint32_t kMattesMaxSpans = 100000;
// Far past any mask a segmenter makes (they work near 320 pixels).
constexpr std::uint32_t kMattesMaxSide = 4096;
// About two hours at 60 frames per second.
constexpr std::uint32_t kMattesMaxFrames = 432000;

// Atomic so that frames may be counted from several threads at once.
std::atomic<long> separatedCount{0};

// Copies the value's bytes as they lie in memory, so the file has the machine's byte order and no
// padding between fields. The type passed fixes the width on disk, which is why callers cast to
// sized integers.
template <class T>
void putRaw(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Walks forward through bytes it does not own, which must outlive it. A read that does not fit
// returns false and leaves the position alone, so the position never passes the end and the
// subtraction in get cannot wrap.
class MattesReader {
public:
    explicit MattesReader(std::string_view bytes) : bytes_(bytes) {}
    template <class T>
    bool get(T& value) {
        if (bytes_.size() - at_ < sizeof(T)) return false;
        std::memcpy(&value, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool done() const { return at_ == bytes_.size(); }

    // The spans after the magic; false when they are not whole and in order.
    bool spans(std::vector<std::pair<long, long>>& out) {
        std::uint32_t count = 0;
        if (!get(count) || count > kMattesMaxSpans) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::int64_t a = 0, b = 0;
            // Each span must start after the previous one ends, not at it, because merge joins
            // spans that touch: 0–10 then 10–20 is refused, 0–10 then 11–20 accepted. On failure
            // the output may hold the spans read so far.
            if (!get(a) || !get(b) || a < 0 || b <= a || (!out.empty() && a <= out.back().second)) return false;
            out.emplace_back(long(a), long(b));
        }
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Runs of one value: (value, length) pairs, a length at most 65535.
void putPlane(std::string& out, const retouch::GreyPlane& plane) {
    putRaw(out, std::uint32_t(plane.width));
    putRaw(out, std::uint32_t(plane.height));
    // Gathered apart because the count goes before the runs but is known only after them. A plane
    // of 70000 equal bytes becomes two runs, 65535 and 4465 long, in 6 bytes.
    std::string runs;
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < plane.bytes.size();) {
        const std::uint8_t value = plane.bytes[i];
        std::size_t end = i + 1;
        while (end < plane.bytes.size() && plane.bytes[end] == value && end - i < 65535) ++end;
        putRaw(runs, value);
        putRaw(runs, std::uint16_t(end - i));
        ++count;
        i = end;
    }
    putRaw(out, count);
    out += runs;
}

std::optional<retouch::GreyPlane> getPlane(MattesReader& in) {
    std::uint32_t width = 0, height = 0, count = 0;
    if (!in.get(width) || !in.get(height) || !in.get(count)) return std::nullopt;
    // The sides are checked before the plane is made, so damaged numbers cannot ask for a huge
    // allocation.
    if (width == 0 || height == 0 || width > kMattesMaxSide || height > kMattesMaxSide) return std::nullopt;
    retouch::GreyPlane plane{int(width), int(height)};
    std::size_t at = 0;
    for (std::uint32_t r = 0; r < count; ++r) {
        std::uint8_t value = 0;
        std::uint16_t length = 0;
        // The length is held against the room left before memset writes. An empty run is refused
        // too, as putPlane never makes one.
        if (!in.get(value) || !in.get(length) || length == 0 || plane.bytes.size() - at < length) return std::nullopt;
        std::memset(plane.bytes.data() + at, value, length);
        at += length;
    }
    // Runs that stop short would leave part of the mask unset, so they must fill the plane
    // exactly.
    if (at != plane.bytes.size()) return std::nullopt;
    return plane;
}

// The frame's place on the 1/30 s grid.
long long frameIndex(double time) { return std::llround(time * 30); }

}  // namespace

// The parts of a to b that no span covers, in order. The spans must be sorted, since at only moves
// forward: for 5 to 25 with spans 0–10 and 20–30, it goes from 5 to 10, reports 10–20, then
// reaches 30 and stops. An empty range gives nothing.
std::vector<std::pair<long, long>> uncovered(const std::vector<std::pair<long, long>>& spans, long a, long b) {
    std::vector<std::pair<long, long>> out;
    long at = a;
    for (const auto& [from, to] : spans) {
        if (to <= at) continue;
        if (from >= b) break;
        if (from > at) out.emplace_back(at, from);
        at = std::max(at, to);
        if (at >= b) break;
    }
    if (at < b) out.emplace_back(at, b);
    return out;
}

PersonMattes slice(const PersonMattes& mattes, long a, long b) {
    PersonMattes out;
    // The small margin keeps a frame whose time was rounded just under a boundary in the span that
    // starts there. For 10 to 20 this takes times from 1.0 up to, but not including, 2.0.
    const double from = a / 10.0 - 1e-6, to = b / 10.0 - 1e-6;
    auto first = std::lower_bound(mattes.frames.begin(), mattes.frames.end(), from,
                                  [](const PersonMattes::Frame& f, double t) { return f.time < t; });
    for (auto it = first; it != mattes.frames.end() && it->time < to; ++it) out.frames.push_back(*it);
    // Claims the whole range without looking at the spans of mattes, so the caller must have made
    // sure it is covered.
    out.spans = {{a, b}};
    return out;
}

// Merges two lists that must both be in time order. Where both have a frame in the same 1/30 s
// slot, the kept one stays and the found one is skipped, which keeps times from doubling up where
// ranges meet.
void merge(PersonMattes& kept, const std::vector<PersonMattes::Frame>& found, long a, long b) {
    std::vector<PersonMattes::Frame> frames;
    frames.reserve(kept.frames.size() + found.size());
    auto k = kept.frames.begin();
    auto f = found.begin();
    while (k != kept.frames.end() || f != found.end()) {
        if (f == found.end() || (k != kept.frames.end() && frameIndex(k->time) <= frameIndex(f->time))) {
            if (f != found.end() && frameIndex(k->time) == frameIndex(f->time)) ++f;
            frames.push_back(std::move(*k++));
        } else {
            frames.push_back(*f++);
        }
    }
    kept.frames = std::move(frames);
    // Joined with every span it meets or touches.
    std::vector<std::pair<long, long>> spans;
    // With 0–10 and 30–40 kept, adding 10 to 20 gives 0–20 and 30–40.
    std::pair<long, long> joined{a, b};
    for (const auto& s : kept.spans) {
        if (s.second < joined.first || s.first > joined.second) {
            spans.push_back(s);
        } else {
            joined = {std::min(joined.first, s.first), std::max(joined.second, s.second)};
        }
    }
    spans.push_back(joined);
    // The joined span was appended last, and both uncovered and the decoder need ascending order.
    std::sort(spans.begin(), spans.end());
    kept.spans = std::move(spans);
}

std::string encodedMattes(const PersonMattes& mattes) {
    std::string out(kMattesMagic);
    putRaw(out, std::uint32_t(mattes.spans.size()));
    for (const auto& [a, b] : mattes.spans) {
        putRaw(out, std::int64_t(a));
        putRaw(out, std::int64_t(b));
    }
    putRaw(out, std::uint32_t(mattes.frames.size()));
    for (const PersonMattes::Frame& frame : mattes.frames) {
        putRaw(out, frame.time);
        // A frame without a mask is stored as well, so its time is kept with a flag of 0 and no
        // plane after it.
        putRaw(out, std::uint8_t(frame.mask ? 1 : 0));
        if (frame.mask) putPlane(out, *frame.mask);
    }
    return out;
}

// All or nothing: a wrong count, flag, order or length anywhere discards the whole content instead
// of returning the part read so far.
std::optional<PersonMattes> decodedMattes(std::string_view bytes) {
    if (!bytes.starts_with(kMattesMagic)) return std::nullopt;
    MattesReader in(bytes.substr(kMattesMagic.size()));
    PersonMattes mattes;
    if (!in.spans(mattes.spans)) return std::nullopt;
    std::uint32_t count = 0;
    if (!in.get(count) || count > kMattesMaxFrames) return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
        PersonMattes::Frame frame;
        std::uint8_t present = 0;
        if (!in.get(frame.time) || !in.get(present) || present > 1) return std::nullopt;
        // slice searches by halving and depends on this order. The negated comparison also refuses
        // equal times and NaN after the first frame.
        if (!mattes.frames.empty() && !(frame.time > mattes.frames.back().time)) return std::nullopt;
        if (present) {
            frame.mask = getPlane(in);
            if (!frame.mask) return std::nullopt;
        }
        mattes.frames.push_back(std::move(frame));
    }
    if (!in.done()) return std::nullopt;
    return mattes;
}

fs::path mattesFile(const fs::path& source, const std::string& segmenter, const fs::path& folder) {
    const FileStamp stamp = stampOf(source);
    char modified[64];
    // to_chars writes the shortest digits that read back to the same double, whatever the locale,
    // so an unchanged file gives the same key each time. Another size, time or segmenter leads to
    // another name.
    const auto end = std::to_chars(modified, modified + sizeof modified, stamp.modified).ptr;
    const std::string key =
        source.string() + "|" + std::to_string(stamp.size) + "|" + std::string(modified, end) + segmenter;
    return folder / "pessoa" / (sha256Hex(key).substr(0, 16) + ".mascaras");
}

std::optional<PersonMattes> readMattes(const fs::path& file) {
    // Checked before it is read: a file replaced or grown is found again,
    // never read whole.
    if (!cached::intact(file)) return std::nullopt;
    // A failed read ends like damaged content, with nothing, so the caller sees one kind of miss.
    try {
        return decodedMattes(readWholeFile(file));
    } catch (const TovikError&) {
        return std::nullopt;
    }
}

std::vector<std::pair<long, long>> keptSpans(const fs::path& file) {
    if (!cached::intact(file)) return {};
    std::ifstream in(file, std::ios::binary);
    // Only the head is read, sparing the masks: the magic, a 4-byte count, then 16 bytes per span
    // for its two 64-bit ends. The count is checked before the buffer grows, which bounds it to
    // about 1.6 MB.
    std::string head(kMattesMagic.size() + 4, '\0');
    if (!in.read(head.data(), std::streamsize(head.size())) || !std::string_view(head).starts_with(kMattesMagic))
        return {};
    std::uint32_t count = 0;
    std::memcpy(&count, head.data() + kMattesMagic.size(), 4);
    if (count > kMattesMaxSpans) return {};
    head.resize(head.size() + std::size_t(count) * 16);
    if (!in.read(head.data() + kMattesMagic.size() + 4, std::streamsize(std::size_t(count) * 16))) return {};
    // Starts at the count again, not after it, because spans reads the count itself.
    MattesReader reader(std::string_view(head).substr(kMattesMagic.size()));
    std::vector<std::pair<long, long>> spans;
    if (!reader.spans(spans)) return {};
    return spans;
}

void writeMattes(const fs::path& file, const PersonMattes& mattes) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) throw TovikError("Não deu para criar a pasta " + file.parent_path().string(), error.message());
    writeAtomically(file, encodedMattes(mattes));
    // Recorded only once the new content is in place, since both readers ask cached::intact before
    // opening the file.
    cached::record(file);
}

long separatedFrames() { return separatedCount.load(); }
void countSeparatedFrame() { ++separatedCount; }

}  // namespace tovik::tools::backdrop
