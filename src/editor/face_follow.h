#pragma once
// The pure half of face follow: which source times of each clip are
// searched, and how the answers frame the clips. `AutoEdit::withFaces` runs it
// on a worker with the real face search; tests give it a search of their own.
#include "document/project.h"
#include "editor/auto_edit.h"
#include "editor/editor.h"
#include "document/progress.h"
#include "platform/faces/faces.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tovik::FaceFollow {

// The centres of n equal parts of [start, end), n = the whole seconds of
// the length but at least 1: 1.8 s gives its middle, 3.7 s three times.
std::vector<double> sampleTimes(double start, double end);

// The sample times of every file with clips, in `Project::files` order, each
// file's in clip order: what `reframed` asks of the search.
std::vector<std::pair<Url, std::vector<double>>> samplesByFile(const Project& project);

// The faces of one file at the given times, one entry per time (see
// `Reframe::faces`).
using Search = std::function<std::vector<std::optional<Reframe::FacePosition>>(const Url& file,
                                                                               const std::vector<double>& times)>;

// Every clip of every source file framed on the middle face found in it,
// with its smoothed track; clips without a face keep their framing. One
// search per file, files in `Project::files` order. What `search` throws
// ends the call.
AutoEdit::Faced reframed(Project project, const Search& search);

// `search` with a memory of its answers by file and moment: a moment asked
// again is not read again. Moments are frames on the reader's 1/600 s grid,
// so a remembered answer is the one a new read would give. Searches made
// with one memory share it (what one read, another does not read again) and
// may run at once on several threads; the memory lives as long as a copy.
struct Memory;
std::shared_ptr<Memory> newMemory();
Search remembering(Search search, std::shared_ptr<Memory> memory = nullptr);

// The search of the user's settings: samples far apart are read by several
// readers at once, each with its own detector; the detectors, loaded at the
// first file that has samples, serve every file of the call. The readers
// run at the niceness `yielding` holds at each call (none: at the caller's);
// once `cancel` is set a search throws at its next frame.
Search standardSearch(std::shared_ptr<const std::atomic<int>> yielding = nullptr, CancelToken cancel = {});

}  // namespace tovik::FaceFollow
