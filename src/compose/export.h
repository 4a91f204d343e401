#pragma once
// Writing a project to a file: an MPEG-4 movie (H.264, or HEVC for the
// smaller file at 30 frames per second; AAC 48 kHz; BT.709) or an M4A audio
// file with the mixed sound. The file appears at the target only when it is
// complete: it is written under a partial name and renamed, so a failed or
// cancelled export leaves the old file as it was and no partial behind.
//
// Movie export is a pipeline over every core: one decoder per source stream
// reading ahead in order, frames composed in parallel and put back in order,
// the encoder's own threads, and the sound mixed in float at 48 kHz in step
// with the pictures. Progress ("Exportando", fraction) comes at most every
// 0.3 s from the exporting thread, never with a final 1.
#include "compose/build.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string_view>

namespace tovik::Composer {

using Progress = std::function<void(std::string_view step, double fraction)>;

struct MovieOptions {
    // Timeline seconds to write, [start, start + duration); the whole composition when absent.
    std::optional<std::pair<double, double>> range;
    // The smaller file: HEVC at 30 frames per second.
    bool small = false;
    // The high quality for keeping or editing again: H.264 at constant
    // quality with no rate cap, so camera grain is kept as detail (twice an
    // upload's rate from a phone's 1080 × 1920). Without it, the file is
    // sized for an upload: a rate cap over a quality target, and a faster
    // preset (see platform/media/README.md for the measurements).
    bool high = false;
};

// Builds `project` and writes it to the local file `to`; returns the seconds
// of picture the file holds (frames over their rate, not the edit's length:
// clips shorter than a frame add up differently).
double exportMovie(const Project& project, const Url& to, const MovieOptions& options = {},
                 const Progress& progress = {}, const std::atomic<bool>* cancel = nullptr,
                 const Services& services = Services::standard());
// Builds `project` and writes its mixed sound, whole, to the local file `to`.
void exportAudio(const Project& project, const Url& to, const Progress& progress = {},
                 const std::atomic<bool>* cancel = nullptr, const Services& services = Services::standard());

// The same for a composition already built.
double writeMovie(const Built& built, const Url& to, const MovieOptions& options = {}, const Progress& progress = {},
                const std::atomic<bool>* cancel = nullptr);
void writeAudio(const Built& built, const Url& to, const Progress& progress = {},
                const std::atomic<bool>* cancel = nullptr);

}  // namespace tovik::Composer
