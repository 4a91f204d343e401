#pragma once
// A talking-head stand-in: English sentences spoken by espeak-ng with pauses
// of known length between them, over a plain lavfi picture, as H.264/AAC.
#include "platform/media/media_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tovik::testing {

inline const std::vector<std::string> kSentences{
    "Hello and welcome to the show.",
    "Today we talk about cooking pasta at home.",
    "Thank you for watching.",
};

// `pauseMs` of silence between sentences; `size` is "WxH".
inline std::filesystem::path spokenVideo(const std::filesystem::path& folder, const std::string& name,
                                         int pauseMs = 1500, const std::string& size = "540x960",
                                         const std::vector<std::string>& sentences = kSentences) {
    std::string ssml = "<speak>";
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        if (i) ssml += "<break time=\"" + std::to_string(pauseMs) + "ms\"/>";
        ssml += sentences[i];
    }
    ssml += "</speak>";
    std::filesystem::path wav = folder / (name + ".wav");
    run({"espeak-ng", "-v", "en-us", "-m", "-w", wav.string(), ssml});
    std::filesystem::path out = folder / name;
    run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "color=c=0x336699:size=" + size + ":rate=30", "-i", wav.string(), "-shortest", "-c:v", "libx264", "-preset",
         "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", out.string()});
    std::filesystem::remove(wav);
    return out;
}

// The container's duration in seconds, by ffprobe.
inline double probedDuration(const std::filesystem::path& file) {
    return std::stod(run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                          "default=noprint_wrappers=1:nokey=1", file.string()}));
}

}  // namespace tovik::testing
