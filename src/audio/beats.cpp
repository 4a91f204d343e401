/*
 * Reads a music file as mono sound at `beatRate`, ten seconds per read, and returns the onsets
 * found in it together with its length in seconds.
 */
#include "audio/silence.h"

#include "document/tovik_error.h"
#include "platform/media/asset.h"
#include "platform/media/audio_reader.h"

namespace tovik::Silence {

Beats beats(const std::filesystem::path& file, const std::atomic<bool>* cancel) {
    if (!media::probe(file).audio) throw TovikError("A música não tem áudio", file.filename().string());
    media::AudioReader reader(file, {beatRate, 1});
    std::vector<float> samples;
    try {
        for (;;) {
            if (cancel && cancel->load()) throw TovikError("Medição cancelada.");
            std::vector<float> chunk = reader.read(beatRate * 10);
            if (chunk.empty()) break;
            samples.insert(samples.end(), chunk.begin(), chunk.end());
        }
    } catch (const TovikError& error) {
        // A set flag means the error is the cancellation thrown above, so it passes unchanged;
        // other read errors get the sentence about the music.
        if (cancel && cancel->load()) throw;
        throw TovikError("Não deu para ler a música", error.detail());
    }
    return {onsets(samples, beatRate), double(samples.size()) / beatRate};
}

}  // namespace tovik::Silence
