#include "tools/person_mattes.h"

#include "document/tovik_error.h"
#include "platform/folders/atomic_file.h"
#include "tools/cache_names.h"

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace tovik::tools::backdrop {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMattesMagic = "MVXPESSOA1\n";
// Far past any mask a segmenter makes (they work near 320 pixels).
constexpr std::uint32_t kMattesMaxSide = 4096;
// About two hours at 60 frames per second.
constexpr std::uint32_t kMattesMaxFrames = 432000;

std::atomic<long> separatedCount{0};

template <class T>
void putRaw(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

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

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Runs of one value: (value, length) pairs, a length at most 65535.
void putPlane(std::string& out, const retouch::GreyPlane& plane) {
    putRaw(out, std::uint32_t(plane.width));
    putRaw(out, std::uint32_t(plane.height));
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
    if (width == 0 || height == 0 || width > kMattesMaxSide || height > kMattesMaxSide) return std::nullopt;
    retouch::GreyPlane plane{int(width), int(height)};
    std::size_t at = 0;
    for (std::uint32_t r = 0; r < count; ++r) {
        std::uint8_t value = 0;
        std::uint16_t length = 0;
        if (!in.get(value) || !in.get(length) || length == 0 || plane.bytes.size() - at < length) return std::nullopt;
        std::memset(plane.bytes.data() + at, value, length);
        at += length;
    }
    if (at != plane.bytes.size()) return std::nullopt;
    return plane;
}

}  // namespace

std::string encodedMattes(const PersonMattes& mattes) {
    std::string out(kMattesMagic);
    putRaw(out, std::uint32_t(mattes.frames.size()));
    for (const PersonMattes::Frame& frame : mattes.frames) {
        putRaw(out, frame.time);
        putRaw(out, std::uint8_t(frame.mask ? 1 : 0));
        if (frame.mask) putPlane(out, *frame.mask);
    }
    return out;
}

std::optional<PersonMattes> decodedMattes(std::string_view bytes) {
    if (!bytes.starts_with(kMattesMagic)) return std::nullopt;
    MattesReader in(bytes.substr(kMattesMagic.size()));
    std::uint32_t count = 0;
    if (!in.get(count) || count > kMattesMaxFrames) return std::nullopt;
    PersonMattes mattes;
    for (std::uint32_t i = 0; i < count; ++i) {
        PersonMattes::Frame frame;
        std::uint8_t present = 0;
        if (!in.get(frame.time) || !in.get(present) || present > 1) return std::nullopt;
        if (present) {
            frame.mask = getPlane(in);
            if (!frame.mask) return std::nullopt;
        }
        mattes.frames.push_back(std::move(frame));
    }
    if (!in.done()) return std::nullopt;
    return mattes;
}

fs::path mattesFile(const fs::path& source, long a, long b, const std::string& segmenter, const fs::path& folder) {
    const FileStamp stamp = stampOf(source);
    char modified[64];
    const auto end = std::to_chars(modified, modified + sizeof modified, stamp.modified).ptr;
    const std::string key = source.string() + "|" + std::to_string(stamp.size) + "|" +
                            std::string(modified, end) + "|" + std::to_string(a) + "|" + std::to_string(b) +
                            segmenter;
    return folder / "pessoa" / (sha256Hex(key).substr(0, 16) + ".mascaras");
}

std::optional<PersonMattes> readMattes(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    try {
        return decodedMattes(readWholeFile(file));
    } catch (const TovikError&) {
        return std::nullopt;
    }
}

void writeMattes(const fs::path& file, const PersonMattes& mattes) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) throw TovikError("Não deu para criar a pasta " + file.parent_path().string(), error.message());
    writeAtomically(file, encodedMattes(mattes));
}

long separatedFrames() { return separatedCount.load(); }
void countSeparatedFrame() { ++separatedCount; }

}  // namespace tovik::tools::backdrop
