#pragma once
// Recognises pieces of audio on a few threads at once and keeps their
// answers in piece order. The calling thread only waits: it turns `cancel`
// into a stop every 0.1 s and reports progress as the share of pieces done,
// so `progress` runs on the calling thread alone. Every thread is joined
// before `recogniseAll` returns or throws.
#include "platform/speech/speech.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace tovik::speech {

// Recognises piece `piece` on worker `worker` (0 ≤ worker < workers; a worker
// is one thread, so state kept per worker is never shared). `stop` is set
// when the call is cancelled or another piece failed; a long job checks it.
using PieceJob = std::function<std::vector<Word>(std::size_t worker, std::size_t piece, const std::atomic<bool>& stop)>;
// Makes worker `worker` ready (loads what it keeps) before it takes its first
// piece, so the costliest piece goes to the worker ready first.
using WorkerStart = std::function<void(std::size_t worker, const std::atomic<bool>& stop)>;

// Reads what piece `piece` needs onto worker `worker` as the piece is taken:
// reads run one at a time, in the order pieces are taken, so a source that
// decodes a file as it goes is read forward.
using PieceLoad = std::function<void(std::size_t worker, std::size_t piece, const std::atomic<bool>& stop)>;

// The words of pieces 0…count−1 joined in piece order. The first failure
// stops the rest and is thrown again; a cancel throws "Transcrição cancelada.".
// Pieces of a larger `cost` (one per piece; none: all alike) start first;
// the order changes no answer. The workers run `niceness` nicer than the
// caller, whose own thread is never lowered (it could not rise again).
// `start`, when given, runs on each worker before its first piece, and
// `finish` once no piece is left for it (what it keeps can serve another
// call while the slowest worker still runs); what either throws fails the
// call like a piece's failure. `load`, when given, runs for each piece
// as it is taken, before its `job`.
std::vector<Word> recogniseAll(std::size_t count, std::size_t workers, const PieceJob& job, std::string_view step,
                               const Progress& progress, const std::atomic<bool>* cancel,
                               std::span<const double> cost = {}, int niceness = 0, const WorkerStart& start = {},
                               const WorkerStart& finish = {}, const PieceLoad& load = {});

// The processors this process may run on (its affinity mask), at least 1.
std::size_t usableProcessors();

}  // namespace tovik::speech
