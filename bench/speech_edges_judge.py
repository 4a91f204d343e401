#!/usr/bin/env python3
"""How a cut kept the speech of a talk from speech_edges_talks.py.

    speech_edges_judge.py TRUTH KEPT [--detail]

KEPT holds "start end" lines in seconds of the source. Prints
"clipped sentences seconds_clipped pause_removed_% lead_median tail_median":
sentences that lost more than 0.05 s of their speech frames, the speech
seconds lost in all, the share of the time between sentences that went,
and the medians of the sound kept before and after each sentence.
"""
import statistics
import sys

import talk_truth

sentences, length = talk_truth.read(sys.argv[1])
kept = sorted(tuple(map(float, l.split()[:2])) for l in open(sys.argv[2]) if l.strip())


def played(a, b):
    return sum(max(0.0, min(e, b) - max(s, a)) for s, e in kept)


clipped, lost, leads, tails = 0, 0.0, [], []
for a, b, spans in sentences:
    loss = sum((y - x) - played(x, y) for x, y in spans)
    lost += loss
    clipped += loss > 0.05
    first, last = spans[0][0], spans[-1][1]
    around = [r for r in kept if r[0] < last and r[1] > first]
    if around:
        leads.append(max(0.0, first - around[0][0]))
        tails.append(max(0.0, around[-1][1] - last))
    if "--detail" in sys.argv and loss > 0.02:
        print(f"  sentence {a:.2f}-{b:.2f} lost {loss:.3f} s", file=sys.stderr)
pause = length - sum(b - a for a, b, _ in sentences)
pause_kept = played(0, length) - sum(played(a, b) for a, b, _ in sentences)
removed = 100 * (1 - pause_kept / pause)
print(clipped, len(sentences), f"{lost:.2f}", f"{removed:.1f}",
      f"{statistics.median(leads) if leads else 0:.3f}", f"{statistics.median(tails) if tails else 0:.3f}")
