#pragma once
// The person masks of a video, found once and kept beside the background
// copies: finding them (in frame order, by the person network or GrabCut)
// is nearly all the cost of a background replacement, and a new colour,
// picture or blur, or a trim of the clips, needs the same masks. One file
// per source (path, size, modification time) and segmenter holds every
// frame found so far, with the spans it covers: any part inside them is
// served from it, and only frames never found are found.
#include "platform/retouch/retouch.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovik::tools::backdrop {

// Masks of frames, each at its source time (seconds from the video track's
// start, on the grid of 1/30 s the masks are found at), in time order; a
// frame where no person was found has none. `spans` are the parts, in
// tenths of a second [a, b), whose every frame is here: sorted, apart.
struct PersonMattes {
    struct Frame {
        double time = 0;
        std::optional<retouch::GreyPlane> mask;
    };
    std::vector<Frame> frames;
    std::vector<std::pair<long, long>> spans;
};

// The span of a whole source: every frame, however long it is.
inline constexpr std::pair<long, long> kWholeSource{0, 1L << 40};

// The parts of [a, b) that `spans` leave out, in order.
std::vector<std::pair<long, long>> uncovered(const std::vector<std::pair<long, long>>& spans, long a, long b);
// The frames of [a, b): those at times in [a/10, b/10), and that span.
PersonMattes slice(const PersonMattes& mattes, long a, long b);
// `found` (frames of the span [a, b) not yet in `kept`) added to `kept`:
// the frames in time order, a frame already kept left as it was, and the
// span joined to the spans.
void merge(PersonMattes& kept, const std::vector<PersonMattes::Frame>& found, long a, long b);

// Masks run-length coded (they are mostly long runs of 0 and 255).
std::string encodedMattes(const PersonMattes& mattes);
// None when the bytes are not a whole file of this form.
std::optional<PersonMattes> decodedMattes(std::string_view bytes);

// Where the masks of `source` are kept ("pessoa/" of `folder`);
// `segmenter` names the segmenter that finds them.
std::filesystem::path mattesFile(const std::filesystem::path& source, const std::string& segmenter,
                                 const std::filesystem::path& folder);
// The kept masks, or none when missing or damaged (they are found again).
std::optional<PersonMattes> readMattes(const std::filesystem::path& file);
// Only the spans of the kept masks (read from the file's head); none when
// missing or damaged.
std::vector<std::pair<long, long>> keptSpans(const std::filesystem::path& file);
void writeMattes(const std::filesystem::path& file, const PersonMattes& mattes);

// How many frames the segmenters have been asked for in this process: a
// second background over the same part adds none.
long separatedFrames();
void countSeparatedFrame();

}  // namespace tovik::tools::backdrop
