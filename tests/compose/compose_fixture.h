#pragma once
// Projects and media for composition tests: a probe that answers from a
// table instead of reading files, and short ways to make clips and overlays.
#include "compose/build.h"
#include "compose/services.h"
#include "document/tovik_error.h"

#include <map>
#include <memory>
#include <string>

namespace tovik::compose_test {

using namespace tovik::Composer;

inline Url file(const std::string& name) { return Url::file("/media/" + name); }

struct TableProbe : MediaProbe {
    std::map<std::string, MediaInfo> files;
    MediaInfo probe(const Url& url) const override {
        auto it = files.find(url.text());
        if (it == files.end()) throw TovikError("Não deu para abrir " + url.lastComponent(), url.text());
        return it->second;
    }
};

// A file with a video track of `seconds` (and an audio track of the same length when `sound`).
inline MediaInfo movie(double seconds, Size natural = {1920, 1080}, bool sound = true, double fps = 30,
                       AffineTransform preferred = {}) {
    MediaInfo m;
    m.video = MediaInfo::Video{natural, preferred, {0, ticks(seconds)}, fps};
    if (sound) m.audio = MediaInfo::Audio{{0, ticks(seconds)}};
    return m;
}

struct Media {
    std::shared_ptr<TableProbe> probe = std::make_shared<TableProbe>();
    Media& add(const std::string& name, MediaInfo info) {
        probe->files[file(name).text()] = info;
        return *this;
    }
    Services services() const {
        Services s;
        s.probe = probe;
        return s;
    }
};

inline Clip clip(double start, double end, std::optional<std::string> name = std::nullopt) {
    Clip c;
    c.start = start, c.end = end;
    if (name) c.file = file(*name);
    return c;
}

inline Project project(std::vector<Clip> clips, const std::string& source = "fala.mp4") {
    Project p;
    p.source = file(source);
    p.clips = std::move(clips);
    return p;
}

inline Overlay overlay(Overlay::Kind kind, double sourceStart, double duration) {
    Overlay o;
    o.kind = kind, o.sourceStart = sourceStart, o.duration = duration;
    return o;
}

// (target start, target end, source start, source end) in seconds; source -1 for empty.
struct Span {
    double from, to, sourceFrom, sourceTo;
    friend bool operator==(const Span&, const Span&) = default;
};
inline std::vector<Span> spans(const Track& track) {
    std::vector<Span> out;
    for (const Segment& s : track.segments())
        out.push_back({seconds(s.target.start), seconds(s.target.end()), s.source ? seconds(s.source->range.start) : -1,
                       s.source ? seconds(s.source->range.end()) : -1});
    return out;
}
inline std::ostream& operator<<(std::ostream& os, const Span& s) {
    return os << "[" << s.from << "," << s.to << ")←[" << s.sourceFrom << "," << s.sourceTo << ")";
}

}  // namespace tovik::compose_test
