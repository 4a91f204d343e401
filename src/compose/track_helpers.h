#pragma once
// The four small operations that lay media on composition tracks.
//
//   insert at 4.0 onto a track ending at 2.0:   |aaaa|      →  |aaaa|····|rrr|
//   speed 2 on a 6 s slot starting at 1.0:      |·|ssssss|  →  |·|sss|
//   fill to 25 s from 0:                        ||          →  |10 s|10 s|5 s|  (silence)
#include "compose/composition.h"
#include "document/clip.h"

namespace tovik::Composer {

// Appends `range` of `asset` to `into`, with empty time before it when `at`
// lies more than 0.001 s past the track's end.
void insert(TimeRange range, int asset, Track& into, Ticks at);

// Rescales the clip's slot, which starts at the tick of `start` seconds, to
// the clip's speed or speed curve, piece by piece; a clip at speed 1 leaves
// the track untouched.
void speed(Track& track, const Clip& clip, double start);

// A clip slowed below the slowest speed the editor offers, over no more
// source than a held frame spans, shows one frame: on a picture track its
// slot at `at` holds the frame at the clip's start.
void holdFrame(Track& track, const Clip& clip, Ticks at);

// Appends silence until the track reaches `to` (at most kLongestFill), in
// chunks of at most 10 s; nothing when it is within 0.002 s already.
void fill(Track& track, int silenceAsset, Ticks to);

// The built-in silent source: 10 s of silence that needs no file.
int silenceTrack(Composition& composition);
inline constexpr Ticks kSilenceLength = 10 * kTimescale;
// Silence goes no further than four days of timeline, so a gap stretched
// by an absurd speed costs a bounded number of chunks.
inline constexpr Ticks kLongestFill = 4 * 86400 * kTimescale;

}  // namespace tovik::Composer
