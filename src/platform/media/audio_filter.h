#pragma once
// Runs one channel of 32-bit float samples through an FFmpeg audio filter
// graph in memory (noise reduction, equalisers, compressor, pitch shifts,
// echoes). `AudioFilter` takes the signal block by block, so a long voice
// never has to be held whole; `filterAudio` is the one-call form. Filters
// that keep the length (every one this program uses) give as many samples
// as went in; a filter that holds samples back gives them at the finish.
// Any thread; every filter has its own graph.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::media {

// The graph is fed in slices of this many samples, whatever the blocks
// given, so the output does not depend on how the signal was cut.
inline constexpr std::size_t kFilterSlice = 4096;

class AudioFilter {
public:
    // `graph` is a filter chain in FFmpeg's syntax ("highpass=f=80,acompressor");
    // an empty chain passes the samples through. Throws TovikError
    // `sentence` when the chain does not parse.
    AudioFilter(int rate, const std::string& graph, std::string sentence);
    ~AudioFilter();
    AudioFilter(AudioFilter&&) noexcept;
    AudioFilter& operator=(AudioFilter&&) noexcept;

    // Feeds `mono` and appends to `out` what the graph gives back so far.
    // Throws TovikError `sentence` when a filter fails.
    void push(std::span<const float> mono, std::vector<float>& out);
    // Ends the input and appends the samples the graph still held.
    void finish(std::vector<float>& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The whole of `mono` through `graph`, flushed. `progress` (may be empty)
// hears the share of the input fed so far after every slice.
std::vector<float> filterAudio(std::span<const float> mono, int rate, const std::string& graph,
                               const std::string& sentence, const std::function<void(double)>& progress = {});

// The SHA-256 digest of `text`, in lowercase hexadecimal (64 digits).
std::string sha256Hex(std::string_view text);

}  // namespace tovik::media
