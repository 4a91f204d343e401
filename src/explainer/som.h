#pragma once
// The explainer's sound: the narration read as mono 48 kHz float samples,
// its silent ends cut behind a fixed lead-in, and the mix that levels it and
// lays the cue sounds (made in memory, never written anywhere) under it.
#include "explainer/explicativo.h"

#include <filesystem>
#include <span>
#include <vector>

namespace tovik::Explicativo {

inline constexpr int kTaxa = 48000;

// The first audio track of `file`, one channel at 48 kHz. Throws TovikError
// "A narração não tem áudio." when the file has no sound.
std::vector<float> amostras(const std::filesystem::path& file);
// 0.05 s kept around the audible part, after 0.3 s of silence; a narration
// never louder than 0.006 is returned as it is.
std::vector<float> aparar(std::vector<float> x);
// The narration levelled to −18 dBFS (gain at most 8), the cues added at
// their times, the peak held at −1 dBFS; at least `duracao` seconds long.
// A non-finite or absurd duration or event time is refused with TovikError.
std::vector<float> mixar(std::span<const float> voz, const std::vector<Evento>& eventos, double duracao);
// The cue sound of a name (empty for an unknown name), mono at 48 kHz.
const std::vector<float>& somDeEfeito(const std::string& nome);
// The gain a cue is laid with.
float volume(const std::string& nome);

}  // namespace tovik::Explicativo
