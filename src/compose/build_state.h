#pragma once
// What the phases of one build hand to each other. Private to the build.
#include "compose/built.h"
#include "compose/framing.h"
#include "compose/services.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik::Composer::detail {

// One source file: its chain of assets, the tracks it plays from and the
// composition track (and podcast twin) that carries its clips.
struct SourceEntry {
    std::vector<int> assets;   // unprocessed first, then removed, backdrop, treated voice
    int video = 0;             // asset whose first video track is shown
    std::optional<int> audio;  // asset whose first audio track is heard
    Size natural;
    AffineTransform preferred;
    int track = 0;             // composition track id
    int layer = 0;             // index into State::layers
    TimeRange videoRange;      // in source time
    Ticks videoOffset = 0;     // source time of the shown asset's time 0 (a copy of part of it)
    std::optional<TimeRange> audioRange;
    struct Twin {
        int track = 0;
        int layer = 0;
    };
    std::optional<Twin> twin;
};

struct State {
    explicit State(const Project& p, const Services& s) : project(p), services(s) {}

    const Project& project;
    const Services& services;
    Size size;
    Composition composition;
    int voiceTrack = kVoiceTrack;
    // Keyed by the unprocessed file, in the order of Project::files.
    std::vector<std::pair<Url, SourceEntry>> sources;
    int silence = 0;
    Ticks total = 0;
    std::vector<std::pair<double, double>> speech;
    float fps = 30;
    std::vector<LayerInstruction> layers;
    std::vector<int> main, lanes, people;
    std::vector<std::string> lanesNotDrawn;  // media and motion overlays the lanes cannot draw
    std::vector<std::string> missing;        // see Built::missing
    std::map<std::string, MediaInfo> probed;  // by URL text, each file read once

    const SourceEntry* source(const Url& file) const;
    const MediaInfo& probe(const Url& file);
    int addLayer(int trackID);
};

// Phases, in build order.
void loadSources(State& state);
void layMainTracks(State& state);
void findSpeech(State& state);
void instruct(State& state);  // video composition instructions and per-time framing
Built finish(State& state);   // audio mix and the result

}  // namespace tovik::Composer::detail
