#!/usr/bin/python3
"""A music bed of real instruments: a MIDI song rendered with fluidsynth.

    music_bed.py OUT.wav SECONDS

Piano chords, a picked bass, a string pad, a flute tune that never repeats
a bar exactly, and a drum kit (kick, snare, hi-hat, a crash every eight
bars) at 100 beats a minute, rendered with Debian's General MIDI sound font
(fluid-soundfont-gm) at 48 kHz stereo. Runs under Debian's own Python, where
python3-mido lives.
"""
import os
import random
import subprocess
import sys
import tempfile

import mido

TICKS = 480  # per beat
BPM = 100
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
# Four bars of C, A minor, F, G; each chord as MIDI notes.
CHORDS = [(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)]
SCALE = [60, 62, 64, 65, 67, 69, 71, 72, 74, 76]


def track(channel, program, notes):
    """notes: (start_tick, length_ticks, note, velocity) → a MidiTrack with delta times."""
    events = [(0, 0, mido.Message("program_change", channel=channel, program=program))] if program is not None else []
    for start, length, note, velocity in notes:
        events.append((start, 1, mido.Message("note_on", channel=channel, note=note, velocity=velocity)))
        events.append((start + length, 0, mido.Message("note_off", channel=channel, note=note, velocity=0)))
    events.sort(key=lambda e: (e[0], e[1]))
    t = mido.MidiTrack()
    now = 0
    for tick, _, message in events:
        t.append(message.copy(time=tick - now))
        now = tick
    return t


def song(seconds):
    bars = int(seconds * BPM / 60 / 4) + 2
    bar = 4 * TICKS
    rng = random.Random(84)
    piano, bass, pad, tune, drums = [], [], [], [], []
    for b in range(bars):
        chord = CHORDS[b % 4]
        at = b * bar
        for beat in (0, 2):  # piano on beats one and three, chord held a beat and a half
            for n in chord:
                piano.append((at + beat * TICKS, 3 * TICKS // 2, n, 70))
        for k, beat in enumerate((0, 1.5, 2, 3)):  # bass: root, fifth, root, octave
            note = chord[0] - 24 + (7 if k == 1 else 12 if k == 3 else 0)
            bass.append((at + int(beat * TICKS), TICKS // 2, note, 90))
        for n in chord:
            pad.append((at, bar, n - 12, 45))
        for eighth in range(8):  # the tune: mostly eighths from the scale, some rests
            if rng.random() < 0.3:
                continue
            note = rng.choice(SCALE) + 12
            tune.append((at + eighth * TICKS // 2, TICKS // 2, note, rng.randint(60, 85)))
        for beat in range(4):
            drums.append((at + beat * TICKS, TICKS // 4, 36 if beat % 2 == 0 else 38, 100 if beat % 2 == 0 else 90))
        for eighth in range(8):
            drums.append((at + eighth * TICKS // 2, TICKS // 8, 42, 60 + 20 * (eighth % 2 == 0)))
        if b % 8 == 0:
            drums.append((at, TICKS, 49, 90))
    f = mido.MidiFile(ticks_per_beat=TICKS)
    head = mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(BPM), time=0)])
    f.tracks += [head, track(0, 0, piano), track(1, 33, bass), track(2, 48, pad), track(3, 73, tune),
                 track(9, None, drums)]
    return f


def main():
    out, seconds = sys.argv[1], float(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        mid = os.path.join(work, "bed.mid")
        song(seconds).save(mid)
        subprocess.run(["fluidsynth", "-q", "-ni", "-g", "0.6", "-r", "48000", "-T", "wav", "-F", out, SOUND_FONT, mid],
                       check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
