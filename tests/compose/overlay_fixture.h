#pragma once
// Projects for the overlay-tree tests: one clip of the main video playing
// source seconds [0, length), spoken words, and ways to find layers.
#include "compose/layer.h"
#include "compose/text_contents.h"
#include "document/project.h"

#include <string>
#include <vector>

namespace tovik::overlay_test {

using namespace tovik::Composer;

inline Project talk(double length = 20) {
    Project p;
    p.source = Url::file("/media/fala.mp4");
    Clip c;
    c.start = 0, c.end = length;
    p.clips = {c};
    return p;
}

// Words one after another, 0.3 s each from `start`, as a transcript gives them.
inline void say(Project& p, const std::vector<std::string>& texts, double start = 1) {
    for (const std::string& t : texts) {
        Word w;
        w.text = t, w.start = start, w.end = start + 0.3;
        p.words.push_back(w);
        start += 0.3;
    }
}

inline const TextContents* text(const Layer& l) { return dynamic_cast<const TextContents*>(l.contents.get()); }

// The text a layer shows (its range of its styled), "" when it shows none.
inline std::string shown(const Layer& l) {
    const TextContents* c = text(l);
    return c ? c->styled().text.substr(c->from(), c->to() - c->from()) : "";
}

inline bool near(double a, double b, double tolerance = 1e-9) { return std::abs(a - b) <= tolerance; }

}  // namespace tovik::overlay_test
