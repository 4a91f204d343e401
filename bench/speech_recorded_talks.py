#!/usr/bin/env python3
"""A talk of recorded human speech, known frame by frame, over several floors.

    speech_recorded_talks.py OUT_DIR [FLOOR...]

Writes OUT_DIR/FLOOR.wav (16 kHz mono s16) for each floor and
OUT_DIR/talk.truth, in the form of speech_edges_talks.py.

Phrases: the five book readings of pocketsphinx-testdata (one reader, 3 to
7 s each) and ALSA's recorded words ("Front Center", "Rear Left"…; the
noise file left out), each as recorded, slowed and sped by 15 % (tempo) and
pitched 15 % down and up (same length), all with their loudest 20 ms at
-10 dBFS, laid end to end with pauses of 1.4 to 2.2 s. A 10 ms frame of a
phrase is speech when it is within 35 dB of the phrase's loudest frame, the
rumble under 80 Hz filtered out first (the readings' own room, some 40 dB
down, then counts where it comes within 35 dB: a strict judge).

Floors: digital silence, pink and brown room tone at -60 to -45 dBFS, a
50 Hz hum at -40 dBFS, and a music bed of real instruments and drums
(bench/music_bed.py: a MIDI song rendered with fluidsynth) at -35, -30 and
-25 dBFS (RMS). Nothing is downloaded.
"""
import glob
import itertools
import os
import subprocess
import sys

from speech_edges_talks import PEAK, RATE, ffmpeg_f32, laid_out, peak20, recorded, scaled, write_floors, write_truth

READINGS = sorted(glob.glob("/usr/share/pocketsphinx/test/data/librivox/*.wav"))
WORDS = sorted(w for w in glob.glob("/usr/share/sounds/alsa/*.wav") if not w.endswith("/Noise.wav"))
# As recorded, slowed, sped, pitched down, pitched up.
VARIANTS = [None, ("tempo", 0.85), ("tempo", 1.15), ("pitch", 0.85), ("pitch", 1.15)]
PAUSES = [1.4, 1.8, 2.2, 1.6, 2.0, 1.5, 2.1, 1.7]
FLOORS = {
    "gravada-silencio": None,
    "gravada-rosa60": ("pink", -60), "gravada-rosa50": ("pink", -50), "gravada-marrom45": ("brown", -45),
    "gravada-zumbido40": ("hum", -40),
    "gravada-musica35": ("song", -35), "gravada-musica30": ("song", -30), "gravada-musica25": ("song", -25),
}


def variant(path, change):
    chain = [f"aresample={RATE}"]
    if change and change[0] == "tempo":
        chain.append(f"atempo={change[1]}")
    elif change:
        chain += [f"asetrate={RATE * change[1]:.0f}", f"aresample={RATE}", f"atempo={1 / change[1]:.6f}"]
    return ffmpeg_f32(["-i", path, "-af", ",".join(chain)])


def song(out):
    made = {}

    def make(seconds):
        if seconds not in made:
            wav = os.path.join(out, "song.wav")
            subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                              "music_bed.py"), wav, str(seconds)], check=True)
            made[seconds] = ffmpeg_f32(["-i", wav])
            os.remove(wav)
        return made[seconds]
    return make


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    if not READINGS or not WORDS:
        sys.exit("needs pocketsphinx-testdata and alsa-utils")
    # Readings and words alternate, a reading after every two words, variant by variant.
    sources = []
    words = iter(WORDS)
    for r in READINGS:
        sources.append(r)
        sources += itertools.islice(words, 2)
    sources += list(words)
    pieces = []
    for change in VARIANTS:
        for path in sources:
            s, below = recorded(variant(path, change), None)
            pieces.append(([scaled(s, PEAK - peak20(s))], -below))
    speech, sentences = laid_out(pieces, list(range(len(pieces))), PAUSES)
    write_truth(os.path.join(out, "talk.truth"), speech, sentences)
    write_floors(out, speech, FLOORS, sys.argv[2:], {"song": song(out)})


if __name__ == "__main__":
    main()
