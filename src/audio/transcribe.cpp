#include "audio/transcribe.h"

#include "document/tovik_error.h"
#include "platform/defaults/defaults.h"
#include "platform/media/audio_file.h"
#include "platform/media/audio_reader.h"

#include <algorithm>
#include <cmath>

namespace tovik::Transcribe {

namespace {

// ASCII white space, no-break space and the Unicode line and paragraph
// separators, as UTF-8.
std::string trimmed(std::string_view text) {
    auto strip = [&](bool front) {
        for (;;) {
            if (text.empty()) return;
            unsigned char c = static_cast<unsigned char>(front ? text.front() : text.back());
            if (c == ' ' || (c >= '\t' && c <= '\r')) {
                front ? text.remove_prefix(1) : text.remove_suffix(1);
                continue;
            }
            bool removed = false;
            for (std::string_view mark : {"\xC2\xA0", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
                if (front ? text.starts_with(mark) : text.ends_with(mark)) {
                    front ? text.remove_prefix(mark.size()) : text.remove_suffix(mark.size());
                    removed = true;
                    break;
                }
            }
            if (!removed) return;
        }
    };
    strip(true);
    strip(false);
    return std::string(text);
}

std::vector<float> decoded(const std::filesystem::path& file, int rate, const Options& options) {
    media::AudioReader reader(file, {rate, 1});
    std::vector<float> samples;
    for (;;) {
        if (options.cancel && options.cancel->load()) throw TovikError("Transcrição cancelada.");
        std::vector<float> chunk = reader.read(std::size_t(rate) * 10);
        if (chunk.empty()) break;
        samples.insert(samples.end(), chunk.begin(), chunk.end());
        if (options.progress && reader.track().duration > 0)
            options.progress("Lendo o áudio", std::min(1.0, reader.position() / reader.track().duration));
    }
    return samples;
}

}  // namespace

std::vector<Word> words(const std::filesystem::path& file, std::string_view locale, const Options& options) {
    const speech::Settings settings = options.settings ? *options.settings : speech::Settings::load(Defaults());
    auto engine = speech::engine(settings, locale);
    const std::vector<float> samples = decoded(file, speech::sampleRate, options);
    std::vector<Word> words;
    for (const speech::Word& heard : engine->words(samples, options.progress, options.cancel)) {
        std::string text = trimmed(heard.text);
        if (text.empty()) continue;
        Word word;
        word.text = std::move(text);
        word.start = heard.start;
        word.end = heard.end;
        word.confidence = heard.confidence;
        words.push_back(std::move(word));
    }
    return words;
}

media::TemporaryFile extractAudio(const std::filesystem::path& file, double rate) {
    if (!std::isfinite(rate) || rate < 1000 || rate > 384000)
        throw TovikError("Não deu para ler o áudio", "unsupported sample rate " + std::to_string(rate));
    const int r = int(std::lround(rate));
    const std::vector<float> samples = media::readAudio(file, {r, 1});
    // Created empty and private first; the writer then replaces it keeping
    // its owner-only permissions. Dropping the object on a failure removes it.
    media::TemporaryFile destination("mervex-audio-", ".caf");
    media::writeAudioFile(destination.path(), samples, {r, 1});
    return destination;
}

std::string language(const std::optional<std::string>& projectLanguage, const speech::Settings& settings) {
    if (projectLanguage && !projectLanguage->empty()) return *projectLanguage;
    return settings.language;
}

std::string language(const std::optional<std::string>& projectLanguage) {
    return language(projectLanguage, speech::Settings::load(Defaults()));
}

}  // namespace tovik::Transcribe
