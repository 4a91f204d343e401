/*
 * Speaks a text through a synthesiser into a mono sound file, and filters and sorts the voices on
 * offer. record() gives the synthesiser a callback that passes each block to a Writer, which
 * gathers the samples in memory until an empty block or finish() closes it. The outcome is then
 * tested in the order cancelled, failed, no sound, and write() runs last, once all three tests
 * have passed.
 */
#include "audio/narration.h"

#include "document/progress.h"

#include "document/tovik_error.h"
#include "document/unicode_text.h"
#include "document/uuid.h"
#include "platform/folders/folders.h"
#include "platform/media/audio_file.h"

#include <algorithm>
#include <system_error>

namespace tovik::Speech {

namespace {

// U+2028, U+2029, U+0085, vertical tab and form feed count as line breaks here, just as \n and \r
// do.
bool blankNotBreak(char32_t c) {
    return unicode::isWhiteSpace(c) && c != U'\n' && c != U'\r' && c != 0x2028 && c != 0x2029 && c != 0x85 &&
           c != 0x0B && c != 0x0C;
}

}  // namespace

std::filesystem::path folder() { return folders::projects() / "Narrações"; }

// The cut falls between graphemes, so a letter keeps its combining marks. Trimming comes after the
// cut, so a blank left at the 40th place goes too: " a/b " with a uuid starting "1F2E" gives "a-b
// 1F2E.caf".
std::string fileName(const std::string& text, const std::string& uuid) {
    std::u32string decoded = unicode::decode(text);
    std::u32string head;
    auto pieces = unicode::graphemes(decoded);
    for (std::size_t i = 0; i < pieces.size() && i < 40; ++i) head += pieces[i];
    for (char32_t& c : head)
        if (c == U'/' || c == U':') c = U'-';
    std::size_t first = 0, last = head.size();
    while (first < last && blankNotBreak(head[first])) ++first;
    while (last > first && blankNotBreak(head[last - 1])) --last;
    return unicode::encode(head.substr(first, last - first)) + " " + uuid.substr(0, 4) + ".caf";
}

void Writer::take(std::span<const std::int16_t> block, int sampleRate) {
    if (finished_) return;  // late blocks after the end change nothing
    if (block.empty()) return finish(std::nullopt);
    samples_.reserve(samples_.size() + block.size());
    // Dividing by 32768 maps −32768 to −1.0 and 32767 to just under 1.0.
    for (std::int16_t s : block) samples_.push_back(float(s) / 32768.0f);
    sampleRate_ = sampleRate;
}

// The first outcome stands: a failure reported after the end marker is dropped.
void Writer::finish(std::optional<std::string> failure) {
    if (finished_) return;
    finished_ = true;
    failure_ = std::move(failure);
}

void Writer::write() const {
    media::writeAudioFile(url_, samples_, media::AudioFormat{int(sampleRate_), 1});
}

Recording record(const std::string& text, const std::optional<std::string>& voice, double rate,
                 const std::string& language, const std::atomic<bool>* cancel) {
    return record(text, voice, rate, language, folder(), tts::speak, cancel);
}

Recording record(const std::string& text, const std::optional<std::string>& voice, double rate,
                 const std::string& language, const std::filesystem::path& into, const Synthesizer& synthesizer,
                 const std::atomic<bool>* cancel) {
    // A text of blanks gives the synthesiser's pause and no speech.
    const std::u32string letters = unicode::decode(text);
    // all_of is true for an empty list, so an empty text is refused here too, before the folder is
    // made.
    if (std::all_of(letters.begin(), letters.end(), [](char32_t c) { return unicode::isWhiteSpace(c); }))
        throw TovikError("A voz não gerou som: escolha outra voz", "texto em branco");
    folders::created(into);
    Writer writer(into / fileName(text, Uuid::random().text()));
    const auto stopped = [cancel] { return cancel && cancel->load(); };
    synthesizer({text, voice, rate, language}, [&writer, &stopped](std::span<const std::int16_t> block, int sampleRate) {
        writer.take(block, sampleRate);
        return !writer.finished() && !stopped();
    });
    // Tested before the sound is judged, or a voice cancelled ahead of its first block would be
    // reported as giving no sound.
    if (stopped()) throw JobCancelled();
    // Closes the writer when the synthesiser returned without sending an empty block.
    if (!writer.finished()) writer.finish(std::nullopt);
    if (writer.failure()) throw TovikError(*writer.failure());
    if (writer.frames() <= 0 || writer.sampleRate() <= 0)
        throw TovikError("A voz não gerou som: escolha outra voz", text);
    // Written whole or not at all, so a failure leaves no file to delete.
    writer.write();
    return {writer.url(), double(writer.frames()) / writer.sampleRate()};
}

std::vector<tts::Voice> voices(std::vector<tts::Voice> all, const std::string& language) {
    std::erase_if(all, [&](const tts::Voice& v) { return v.language != language; });
    std::stable_sort(all.begin(), all.end(), [](const tts::Voice& a, const tts::Voice& b) {
        if (a.quality != b.quality) return a.quality > b.quality;
        return a.name > b.name;
    });
    return all;
}

std::vector<tts::Voice> voices(const std::string& language) { return voices(tts::installedVoices(), language); }

}  // namespace tovik::Speech
