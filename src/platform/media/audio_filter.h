#pragma once
// Runs one channel of 32-bit float samples through an FFmpeg audio filter
// graph in memory (noise reduction, equalisers, compressor, pitch shifts,
// echoes): the whole signal goes in, the graph is flushed, and what comes
// out is returned. Filters that keep the length (every one this program
// uses) give as many samples as went in; a filter that holds samples back
// gives them at the end. Any thread; every call has its own graph.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::media {

// `graph` is a filter chain in FFmpeg's syntax ("highpass=f=80,acompressor");
// an empty chain returns the input. `progress` (may be empty) hears the
// share of the input fed so far after every slice. Throws TovikError
// `sentence` when the chain does not parse or a filter fails.
std::vector<float> filterAudio(std::span<const float> mono, int rate, const std::string& graph,
                               const std::string& sentence, const std::function<void(double)>& progress = {});

// The SHA-256 digest of `text`, in lowercase hexadecimal (64 digits).
std::string sha256Hex(std::string_view text);

}  // namespace tovik::media
