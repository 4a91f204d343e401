#pragma once
// The narration heard against its script: the script's words are searched
// for in the voice in their written order, so each word's time comes from
// where it was said, even when a recogniser would have misheard it.
#include "document/json_fwd.h"
#include "document/word.h"

#include <atomic>
#include <span>
#include <string>
#include <vector>

namespace tovik::Explicativo {

// The script's narration words found in `voz` (mono, 16 kHz), with their
// times, in script order; a word the search skipped is left out, and the
// plan places it between its neighbours. `idioma` is the narration's
// language ("pt-BR"), which says how the words sound. Throws TovikError when
// the computer has no model to align with ("…pocketsphinx-en-us…") or the
// search fails; the caller then falls back to plain recognition.
std::vector<Word> alinhadas(const Json& roteiro, std::span<const float> voz, const std::string& idioma,
                            const std::atomic<bool>* cancelar = nullptr);

}  // namespace tovik::Explicativo
