#pragma once
// The person masks of a part of a video, found once and kept beside the
// background copies: finding them (in frame order, by the person network
// or GrabCut) is nearly all the cost of a background replacement, and a new
// colour, picture or blur needs the same masks. The file is named by the
// source (path, size, modification time), the part and the segmenter, never
// by the background.
#include "platform/retouch/retouch.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::tools::backdrop {

// The masks of consecutive frames, each at its source time; a frame where
// no person was found has none.
struct PersonMattes {
    struct Frame {
        double time = 0;
        std::optional<retouch::GreyPlane> mask;
    };
    std::vector<Frame> frames;
};

// Masks run-length coded (they are mostly long runs of 0 and 255).
std::string encodedMattes(const PersonMattes& mattes);
// None when the bytes are not a whole file of this form.
std::optional<PersonMattes> decodedMattes(std::string_view bytes);

// Where the masks of `source` seconds [a/10, b/10] are kept ("pessoa/" of
// `folder`); `segmenter` names the segmenter that finds them.
std::filesystem::path mattesFile(const std::filesystem::path& source, long a, long b, const std::string& segmenter,
                                 const std::filesystem::path& folder);
// The kept masks, or none when missing or damaged (they are found again).
std::optional<PersonMattes> readMattes(const std::filesystem::path& file);
void writeMattes(const std::filesystem::path& file, const PersonMattes& mattes);

// How many frames the segmenters have been asked for in this process: a
// second background over the same part adds none.
long separatedFrames();
void countSeparatedFrame();

}  // namespace tovik::tools::backdrop
