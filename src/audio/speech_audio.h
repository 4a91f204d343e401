#pragma once
// A file's first audio track as the samples speech engines hear (16 kHz
// mono) without holding it all: one pass measures it (its length and its
// levels) and keeps only its first `held` samples; a later read decodes the
// file again from where the last one stopped, letting go of what lies
// before it, so memory holds the stretch being read and little more. A read
// behind that decodes from the start again: read forward. The samples are
// those one whole pass of `media::AudioReader` gives, to the bit.
#include "platform/media/audio_reader.h"
#include "platform/speech/samples.h"
#include "platform/speech/speech.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace tovik::Transcribe {

class SpeechAudio final : public speech::Samples {
public:
    // Two minutes: most videos are shorter, and are decoded once.
    static constexpr std::size_t kHeld = std::size_t(120) * speech::sampleRate;

    // Reads `file` through once, reporting "Lendo o áudio". Throws "O vídeo
    // não tem áudio", "Não deu para ler o áudio", the media layer's errors,
    // "Transcrição cancelada." once `cancel` is set.
    explicit SpeechAudio(std::filesystem::path file, const speech::Progress& progress = {},
                         const std::atomic<bool>* cancel = nullptr, std::size_t held = kHeld);

    std::size_t size() const override { return size_; }
    // Throws "Não deu para ler o áudio" when the file no longer gives the
    // samples it gave when measured.
    std::vector<float> read(std::size_t begin, std::size_t end,
                            const std::atomic<bool>* stop = nullptr) const override;
    // Whole in memory: short audio is never decoded again.
    bool anyOrder() const override;
    // The levels of `Silence::LevelMeter`, one per 20 ms.
    const std::vector<float>& levels() const noexcept { return levels_; }

private:
    std::filesystem::path file_;
    std::size_t size_ = 0;
    std::vector<float> levels_;
    mutable std::mutex mutex_;
    // Samples [windowBegin_, windowBegin_ + window_.size()); the reader,
    // when open, has decoded up to their end.
    mutable std::vector<float> window_;
    mutable std::size_t windowBegin_ = 0;
    mutable std::optional<media::AudioReader> reader_;
    mutable std::size_t decoded_ = 0;
};

}  // namespace tovik::Transcribe
