#pragma once
// Forced alignment: where each word of a known text was said. The words go
// to pocketsphinx as a grammar that holds only that text, in order, with
// pauses and breaths allowed between words, a costly skip over any one
// word and a cheaper one over a whole phrase, so a word the recogniser would mishear (a name, a made-up brand) is
// still found where it was spoken. Pronunciations come as IPA (espeak-ng's
// output in the narration's language) and are mapped to the phones of the
// English acoustic model, which serves for timing in any language.
#include "platform/speech/speech.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::speech {

// A word the audio is expected to say, and how it sounds.
struct Expected {
    std::string text;
    std::string ipa;  // e.g. "həlˈoʊ"; a word without phones is not searched for
    // The first word of a phrase: a reader may leave a whole phrase out,
    // and the search may skip from one phrase to the next at a modest cost
    // instead of squeezing the missing words into the pause.
    bool opensPhrase = false;
};

// The time of each of `words` in `samples` (mono, `sampleRate`), in the same
// order; nothing for a word the search skipped or one without phones.
// `acoustic` is a folder holding "mdef" with the English phone set. Throws
// TovikError "Não deu para alinhar a narração ao roteiro." when the model
// does not load or the search fails, "Transcrição cancelada." once `cancel`
// is set.
std::vector<std::optional<Word>> align(const std::filesystem::path& acoustic, std::span<const float> samples,
                                       std::span<const Expected> words, const std::atomic<bool>* cancel = nullptr);

// The English model's phones for an IPA pronunciation, space-separated
// ("həlˈoʊ" → "HH AH L OW"); stress, length and unknown marks are dropped.
std::string phonesOfIpa(std::string_view ipa);

}  // namespace tovik::speech
