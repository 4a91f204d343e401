#pragma once
// Narration by the computer's own voices: a text spoken into a sound file
// of the narration folder, ready to go on the timeline as a sound overlay.
// Blocking; any thread (the synthesiser itself runs one speech at a time).
#include "platform/tts/tts.h"

#include <cstdint>
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovik::Speech {

struct Recording {
    std::filesystem::path url;
    double duration = 0;  // seconds
};

// The projects folder + "Narrações": narrations and voice-overs.
std::filesystem::path folder();

// The narration file's name: the text's first 40 characters with "/" and
// ":" made "-", blanks other than line breaks trimmed at both ends, a blank,
// the first 4 characters of `uuid` and ".caf".
std::string fileName(const std::string& text, const std::string& uuid);

// Speaks `text` into a new file of `folder()` (created with its parents).
// `voice` not installed: the default voice of `language`. Throws
// TovikError "A voz não gerou som: escolha outra voz" when the voice gives
// no sound or the text is only blanks (no file is left then), or the
// writing's sentence; once `cancel` is set the voice stops, nothing is
// written and `JobCancelled` is thrown.
Recording record(const std::string& text, const std::optional<std::string>& voice, double rate,
                 const std::string& language, const std::atomic<bool>* cancel = nullptr);
// The same into a given folder, through a given synthesiser (`tts::speak`
// unless a test stands in for it).
using Synthesizer = std::function<void(const tts::Request&,
                                       const std::function<bool(std::span<const std::int16_t>, int)>&)>;
Recording record(const std::string& text, const std::optional<std::string>& voice, double rate,
                 const std::string& language, const std::filesystem::path& folder,
                 const Synthesizer& synthesizer = tts::speak, const std::atomic<bool>* cancel = nullptr);

// The installed voices of `language`, exactly that code ("pt-BR" keeps no
// voice of Portugal), best quality first and, within one quality, names in
// descending order; ties keep the library's order.
std::vector<tts::Voice> voices(const std::string& language);
// The same ordering over a given list.
std::vector<tts::Voice> voices(std::vector<tts::Voice> all, const std::string& language);

// Receives the synthesiser's blocks and keeps them until the end marker
// (an empty block) or a failure finishes it, once. The file is written only
// when it finished well and holds frames.
class Writer {
public:
    explicit Writer(std::filesystem::path url) : url_(std::move(url)) {}
    void take(std::span<const std::int16_t> block, int sampleRate);
    void finish(std::optional<std::string> failure);
    bool finished() const { return finished_; }
    const std::optional<std::string>& failure() const { return failure_; }
    std::int64_t frames() const { return std::int64_t(samples_.size()); }
    double sampleRate() const { return sampleRate_; }
    // Writes the file; call once finished without failure and with frames.
    void write() const;
    const std::filesystem::path& url() const { return url_; }

private:
    std::filesystem::path url_;
    std::vector<float> samples_;
    double sampleRate_ = 0;
    bool finished_ = false;
    std::optional<std::string> failure_;
};

}  // namespace tovik::Speech
