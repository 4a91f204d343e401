#pragma once
// Voice treatment: the clean-up (noise reduction, a three-band equaliser and
// a compressor) and the nine voice effects, rendered offline through FFmpeg
// filter graphs, normalised to a loudness of −18 dB on their loud parts and
// soft-limited; each result cached as a file named by the source's identity
// and the treatment, so it is rendered once per source and setting. A cached
// render streams from the source through the graph into its file in blocks,
// so its memory does not grow with the voice's length.
//
// A treated file is 48 kHz mono float; its time 0 is the source's time 0
// (the source's audio start becomes leading silence).
#include "compose/services.h"
#include "document/enum_table.h"
#include "document/enums.h"
#include "platform/folders/cache_check.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovik::Voice {

inline constexpr int kVoiceRate = 48000;
using VoiceProgress = std::function<void(double)>;

// Brings `samples` to −18 dB measured over 20 ms windows no more than 30 dB
// below the loudest (gain +18 dB at most, −6 dB at least; left alone when
// the loudest window is −70 dB or lower), then soft-limits above 0.89.
void normalize(std::vector<float>& samples, double rate);

// The loudness `normalize` aims at: the mean power of the windows within
// 30 dB of the loudest, in dB; nothing for a signal at −70 dB or lower.
std::optional<float> gatedLevel(std::span<const float> samples, double rate);

// `input` (one channel at `rate`) through the filter `chain`, with `lead`
// seconds of silence in front (cut to whole samples), as long as the lead
// plus the input, normalised. `progress` hears position / total after every
// slice of 4,096 frames. Throws TovikError "Não deu para tratar a voz" when
// the chain fails or there is no signal at all.
std::vector<float> render(std::span<const float> input, double rate, const std::string& chain, double lead,
                          const VoiceProgress& progress = {});

// How many samples `chain` holds the sound back at `rate` (measured once
// per chain); `render` and the cache take them off the front, so the
// treated voice lies where the untreated one did.
std::size_t chainDelay(int rate, const std::string& chain);

// The filter chains: the clean-up, and each effect's nodes in order.
std::string cleanupChain();
std::string effectChain(VoiceEffect effect);

// "path|size|mtime", then "|effect|true" or "|effect|false" for an effect.
std::string keyText(const std::filesystem::path& source, std::optional<VoiceEffect> effect = std::nullopt,
                    bool enhanced = false);
// The first 8 bytes of the SHA-256 of `text`, as 16 lowercase hex digits.
std::string key(const std::string& text);

// The cache: finished files "<key>.caf" in `folder` (folders::cache()/"voz"
// when empty). A render for a key already being rendered waits for it and
// returns its file. Files are written under a unique partial name and moved
// into place, so a failed render leaves no finished file; a finished file
// that no longer matches its record (cached::intact) is made again.
class VoiceCache : public Composer::VoiceTreatment {
public:
    explicit VoiceCache(std::filesystem::path folder = {});

    std::optional<Url> enhanced(const Url& video) override { return cleaned(video.path(), {}); }
    std::optional<Url> styled(const Url& video, VoiceEffect effect, bool enhance) override {
        return effected(video.path(), effect, enhance, {});
    }

    // Throw TovikError "O vídeo não tem áudio", the reader's error, or
    // "Não deu para tratar a voz".
    Url cleaned(const std::filesystem::path& source, const VoiceProgress& progress);
    Url effected(const std::filesystem::path& source, VoiceEffect effect, bool enhance,
                 const VoiceProgress& progress);

    const std::filesystem::path& folder() const { return folder_; }

private:
    Url treat(const std::filesystem::path& source, const std::string& text,
              const std::function<cached::Facts(const std::filesystem::path&)>& make);
    std::filesystem::path folder_;
};

}  // namespace tovik::Voice
