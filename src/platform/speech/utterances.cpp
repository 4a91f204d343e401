/*
 * Splits audio at its quietest points: samples are summed into 10 ms frames, then a greedy pass
 * from the left cuts one piece at a time, each starting where the last ended.
 */
#include "platform/speech/utterances.h"

#include <algorithm>

namespace tovik::speech {

std::vector<Piece> utterances(std::span<const float> samples, int rate, double longest) {
    std::vector<Piece> pieces;
    if (samples.empty() || rate <= 0) return pieces;
    const std::size_t frame = std::max<std::size_t>(1, std::size_t(rate) / 100);  // 10 ms
    // Rounded up, so a partial last frame is still covered.
    const std::size_t frames = (samples.size() + frame - 1) / frame;
    const std::size_t most = std::max<std::size_t>(1, std::size_t(longest * 100));
    const std::size_t quiet = 20;  // frames in the window a cut is centred on

    // Energy prefix sums per frame, so any window's energy is one subtraction.
    std::vector<double> prefix(frames + 1, 0.0);
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (std::size_t i = f * frame, e = std::min(samples.size(), i + frame); i < e; ++i)
            sum += double(samples[i]) * samples[i];
        prefix[f + 1] = prefix[f] + sum;
    }
    auto energy = [&](std::size_t from, std::size_t to) {
        return prefix[std::min(to, frames)] - prefix[std::min(from, frames)];
    };

    std::size_t start = 0;
    while (start < frames) {
        std::size_t cut = frames;
        if (frames - start > most) {
            std::size_t best = start + most;
            double bestEnergy = -1;
            // With `longest` 30, `most` is 3000 and cuts from 1500 to 3000 frames after `start`
            // are tried. The lower bound of 1 guarantees progress.
            for (std::size_t c = start + std::max<std::size_t>(1, most / 2); c <= start + most; ++c) {
                double e = energy(c >= quiet / 2 ? c - quiet / 2 : 0, c + quiet / 2);
                // Strictly less: among equally quiet cuts the earliest wins, so pure silence is
                // cut at half length.
                if (bestEnergy < 0 || e < bestEnergy) {
                    bestEnergy = e;
                    best = c;
                }
            }
            cut = best;
        }
        pieces.push_back({start * frame, std::min(samples.size(), cut * frame)});
        start = cut;
    }
    return pieces;
}

}  // namespace tovik::speech
