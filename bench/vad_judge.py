#!/usr/bin/env python3
"""How a detector's 10 ms voice decisions fall on a talk of speech_edges_talks.py.

    vad_judge.py TRUTH DECISIONS

DECISIONS holds one line of '0'/'1', a character per 10 ms frame. Prints
"speech_% pause_% pause_core_%": the share of speech frames called voice,
of the frames between sentences called voice, and of those at least 0.3 s
from any sentence (what is left once a detector's hang-over is past).
"""
import sys

import talk_truth

sentences, length = talk_truth.read(sys.argv[1])
voice = open(sys.argv[2]).readline().strip()
speech = set()
for _, _, spans in sentences:
    for x, y in spans:
        speech.update(range(round(x * 100), round(y * 100)))
inside = [False] * len(voice)
near = [False] * len(voice)
for a, b, _ in sentences:
    for f in range(max(0, round(a * 100)), min(len(voice), round(b * 100))):
        inside[f] = True
    for f in range(max(0, round((a - 0.3) * 100)), min(len(voice), round((b + 0.3) * 100))):
        near[f] = True
frames = range(min(len(voice), round(length * 100)))
said = [voice[f] == "1" for f in speech if f < len(voice)]
pause = [voice[f] == "1" for f in frames if not inside[f]]
core = [voice[f] == "1" for f in frames if not near[f]]


def share(v):
    return f"{100 * sum(v) / max(1, len(v)):.1f}"


print(share(said), share(pause), share(core))
