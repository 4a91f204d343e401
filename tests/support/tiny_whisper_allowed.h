#pragma once
// Lets the process under test load the tests' small random-weight whisper
// models, whose dimensions no published model has.
#include "platform/speech/whisper_model_file.h"
#include "tiny_whisper.h"

namespace tovik::testing {

inline speech::WhisperDimensions dimensionsOf(const TinyWhisper& m) {
    return {m.vocab, 1500, m.audioState, m.audioHeads, m.audioLayers, m.textContext, m.textState, m.textHeads,
            m.textLayers, 80};
}

inline void allowTinyWhisper(const TinyWhisper& m = {}) { speech::allowWhisperDimensions(dimensionsOf(m)); }

}  // namespace tovik::testing
