#pragma once
// Long audio is recognised in pieces: pocketsphinx decodes one utterance at
// a time and a server takes one upload at a time. A piece ends in the
// quietest 0.2 s of the second half of its allowed length, so a cut seldom
// falls inside a word. Pure.
//
//   samples  |..speech..  ..speech...  ..speech..  ..speech..|
//   pieces   [0, a)      [a, b)       [b, end)       each ≤ longest
#include <cstddef>
#include <span>
#include <vector>

namespace tovik::speech {

struct Piece {
    std::size_t begin = 0;  // first sample
    std::size_t end = 0;    // one past the last
    friend bool operator==(const Piece&, const Piece&) = default;
};

// Consecutive pieces covering every sample, each at most `longest` seconds
// (at least one 10 ms frame); none for no samples.
std::vector<Piece> utterances(std::span<const float> samples, int rate, double longest);

// The first cut depends only on the samples up to `longest` seconds and this
// much more (half the quiet window and a frame), so it can be found from
// that stretch alone.
inline constexpr double utterancesReach = 0.2;

}  // namespace tovik::speech
