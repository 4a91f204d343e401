#pragma once
// Bounds no real project reaches and every hostile file hits, checked where a
// project file is read: past them captions, layout and the renderer would be
// asked for unbounded time or memory. Each bound has its sentence.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

struct Word;

struct Project;

inline constexpr std::size_t kProjectFileMaxBytes = std::size_t(64) << 20;
inline constexpr std::size_t kMaxWords = 200000;  // some 18 hours of speech
inline constexpr std::size_t kMaxClips = 20000;
inline constexpr std::size_t kMaxOverlays = 5000;
inline constexpr std::size_t kMaxMarkers = 5000;
// An overlay's text, in bytes.
inline constexpr std::size_t kMaxTextBytes = 20000;
// All overlays' texts together: each is laid out whole when the video is
// built, a text every second of an hour-long video at 70 letters is a
// quarter of it.
inline constexpr std::size_t kMaxOverlayTextBytes = std::size_t(256) << 10;
// A word's text, in bytes: edits split texts at spaces, and the longest
// words of the transcription languages are a third of it. A caption wraps a
// word wider than its column, and that costs as the square of its length.
inline constexpr std::size_t kMaxWordBytes = 200;
// Text and caption sizes: the panels offer up to 300.
inline constexpr double kMaxTextSize = 2000;
// Movies on screen at the same moment (media layers that are no picture,
// and motions): each is decoded apart, a decoder and its frames in flight
// near 45 MB at 1080 × 1920. Exporting 3.2 s of that size peaked at
// 337–387 MB with none, 475–542 with 4, 593 with 5, 672–700 with 8 and
// 1061–1076 with 16, as busy as the machine was: four stay under 600.
inline constexpr std::size_t kMaxMoviesAtOnce = 4;
// The edited video's length.
inline constexpr double kMaxVideoSeconds = 4 * 3600;
// The slowest constant speed the editor offers; a held frame (a source span
// of a few frames, as a freeze or an end card makes) plays slower.
inline constexpr double kSlowestSpeed = 0.1;
inline constexpr double kLongestHeldFrame = 0.25;
// How long one held frame may stay on screen: a freeze lasts a second and an
// end card a few, but a few frames slowed a hundred thousand times would make
// hours of one picture.
inline constexpr double kLongestHold = 60;

// `text` as words a project file can hold: itself, or when longer than
// kMaxWordBytes, cut between characters into pieces that are not.
std::vector<std::string> wordPieces(std::string_view text);

// A heard or aligned word as words a project file can hold: itself, or its
// wordPieces sharing its time evenly, each with its confidence.
std::vector<Word> heldWords(Word heard);

// Throws TovikError with the sentence of the first count past its bound;
// checked on a file's parsed value too, before its records are decoded.
void checkProjectCounts(std::size_t words, std::size_t clips, std::size_t overlays, std::size_t markers);

// Throws TovikError with the sentence of the first bound `project` passes.
void checkProjectBounds(const Project& project);

}  // namespace tovik
