/*
 * Measures an audio file in one decoding pass, then serves sample ranges from a sliding window
 * that is refilled from the file on demand. The constructor's reader is separate from the one read
 * opens, which starts at the file's first sample and skips up to the window's end. Reads that move
 * forward reuse that open reader.
 */
#include "audio/speech_audio.h"

#include "audio/silence.h"
#include "document/tovik_error.h"

#include <algorithm>

namespace tovik::Transcribe {

namespace {

// Decoded at once on a later read: a second at most is read past its end.
constexpr std::size_t kChunk = speech::sampleRate;

}  // namespace

SpeechAudio::SpeechAudio(std::filesystem::path file, const speech::Progress& progress,
                         const std::atomic<bool>* cancel, std::size_t held)
    : file_(std::move(file)) {
    media::AudioReader reader(file_, {speech::sampleRate, 1});
    Silence::LevelMeter meter;
    std::vector<float> chunk;
    for (;;) {
        // Checked before each ten-second block, so a cancel takes effect once the current block is
        // done.
        if (cancel && cancel->load()) throw TovikError("Transcrição cancelada.");
        reader.read(std::size_t(speech::sampleRate) * 10, chunk);
        if (chunk.empty()) break;
        meter.add(chunk);
        size_ += chunk.size();
        if (window_.size() < held)
            window_.insert(window_.end(), chunk.begin(),
                           chunk.begin() + std::ptrdiff_t(std::min(chunk.size(), held - window_.size())));
        if (progress && reader.track().duration > 0)
            progress("Lendo o áudio", std::min(1.0, reader.position() / reader.track().duration));
    }
    levels_ = meter.take();
    window_.shrink_to_fit();
}

bool SpeechAudio::anyOrder() const {
    std::lock_guard lock(mutex_);
    return windowBegin_ == 0 && window_.size() == size_;
}

std::vector<float> SpeechAudio::read(std::size_t begin, std::size_t end, const std::atomic<bool>* stop) const {
    // A const read still moves the window and the reader, so the lock covers decoding and
    // concurrent reads take turns.
    std::lock_guard lock(mutex_);
    end = std::min(end, size_);
    if (begin >= end) return {};
    if (begin < windowBegin_) {
        // Behind the window: only a pass from the start gives the same samples.
        reader_.reset();
        window_.clear();
        windowBegin_ = 0;
    }
    // What lies before the read is not read again.
    const std::size_t drop = std::min(begin - windowBegin_, window_.size());
    window_.erase(window_.begin(), window_.begin() + std::ptrdiff_t(drop));
    // From here windowBegin_ equals begin. If nothing was kept, begin may lie far past the decoded
    // samples, and the loop decodes and discards up to it.
    windowBegin_ = window_.empty() ? begin : windowBegin_ + drop;

    std::vector<float> chunk;
    try {
        while (windowBegin_ + window_.size() < end && !(stop && stop->load())) {
            if (!reader_) {
                reader_.emplace(file_, media::AudioFormat{speech::sampleRate, 1});
                decoded_ = 0;
            }
            reader_->read(kChunk, chunk);
            if (chunk.empty())
                throw TovikError("Não deu para ler o áudio",
                                 "o arquivo deu menos amostras do que quando foi medido: " + file_.string());
            const std::size_t chunkBegin = decoded_;
            decoded_ += chunk.size();
            const std::size_t windowEnd = windowBegin_ + window_.size();
            if (decoded_ <= windowEnd) continue;  // still before the window: skipped
            // Only the part past the window is added: with the window ending at 40,000, a chunk
            // covering 32,000 to 48,000 is copied from its offset 8,000.
            window_.insert(window_.end(), chunk.begin() + std::ptrdiff_t(windowEnd - chunkBegin), chunk.end());
        }
    } catch (...) {
        // Where the reader stopped is unknown: a later read starts over.
        reader_.reset();
        window_.clear();
        // Any later non-empty read begins before size_, so it takes the path that decodes from the
        // start.
        windowBegin_ = size_;
        throw;
    }
    // A set stop ends the loop early, so the result may be shorter than asked, or empty.
    const std::size_t have = std::min(end, windowBegin_ + window_.size()) - begin;
    return {window_.begin(), window_.begin() + std::ptrdiff_t(have)};
}

}  // namespace tovik::Transcribe
