#pragma once
// What the "Cortes automáticos" and "Som" groups show and store, as plain
// functions of the values they read: the rhythm a pair of cut settings
// names, the slider and stepper labels, the music start's stored form and
// the note under the automatic-sounds switch. No widget is involved, so
// tests read them as tables.
#include <optional>
#include <string>

namespace tovik {
struct Project;
}

namespace tovik::ui::sound {

// The segment for a pair of cut settings: the index of the first named
// rhythm (Natural, Dinâmico, Intenso) whose minimum pause and margin both
// lie within 0.01 of them, or -1 for "Próprio".
int rhythmIndex(double minSilence, double pad);

// "Pausa mínima: 0,4 s" and "Folga: 0,10 s" (one decimal comma everywhere).
std::string pauseLabel(double minSilence);
std::string padLabel(double pad);

// The music's start as the file keeps it: absent at 0 s or before.
std::optional<double> storedMusicStart(double seconds);
// "Começa em 1:05,3 da música"; an absent start reads 0.
std::string musicStartLabel(std::optional<double> start);

// The note under "Sons automáticos": an invitation while the sounds are off,
// a hint when nothing would sound, else the count of each cue.
std::string soundsNote(const Project& project);

}  // namespace tovik::ui::sound
