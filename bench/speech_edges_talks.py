#!/usr/bin/env python3
"""Talks whose speech is known frame by frame, over several floors.

    speech_edges_talks.py OUT_DIR [SECONDS [FLOOR...]]

Writes OUT_DIR/FLOOR.wav (16 kHz mono s16) for each floor and one
OUT_DIR/talk.truth: per sentence a line "sentence START END" then its speech
as "speech A B" lines (seconds), then "length L". A 10 ms frame of a
sentence is speech when it is within 35 dB of the sentence's loudest frame
(for recorded phrases, also 12 dB over the recording's own quiet tenth,
with the rumble under 80 Hz that they carry filtered out).

Sentences: espeak-ng in English, Portuguese and Spanish at three speeds,
some fading out over their last 0.5 s, some starting on s, f or h, some
12 dB quieter, some with a breath pause of 0.25-0.5 s inside; and the
recorded human phrases of pocketsphinx-testdata. Floors: digital silence,
pink and brown room tone at -60 to -40 dBFS, a 50 Hz hum at -40 dBFS and a
music bed at -30 dBFS (RMS). Nothing is downloaded.
"""
import array
import math
import os
import subprocess
import sys

RATE = 16000
FRAME = 160  # 10 ms
PEAK = -10.0  # dBFS of a sentence's loudest 20 ms
QUIET = 12.0
PAUSES = [1.0, 1.5, 2.0, 1.25, 1.75, 0.8]

SENTENCES = [
    # voice, speed, text, kind ("", "fade", "quiet", "breath": text split at "|")
    ("en-us", 160, "Hello, and welcome back to the channel.", ""),
    ("en-us", 130, "So today I will show you how to cook rice at home.", "fade"),
    ("en-us", 190, "First, rinse the rice under cold water | until it runs clear.", "breath"),
    ("en-us", 160, "Half a cup of water is enough for this.", "quiet"),
    ("pt-br", 160, "Olá, e bem-vindos de volta ao canal.", ""),
    ("pt-br", 130, "Sempre lave o arroz em água fria.", "fade"),
    ("pt-br", 190, "Depois coloque uma xícara de arroz | na panela com duas de água.", "breath"),
    ("pt-br", 160, "Fica pronto em vinte minutos.", "quiet"),
    ("es", 160, "Hola, y bienvenidos de nuevo al canal.", ""),
    ("es", 130, "Siempre lave el arroz con agua fría.", "fade"),
    ("es", 190, "Hoy vamos a cocinar arroz | en casa con muy poca agua.", "breath"),
    ("es", 160, "Ferviendo el agua, baje el fuego.", "quiet"),
    ("en-us", 190, "Fluff the rice with a fork before you serve it.", ""),
    ("en-us", 160, "Stir gently and let it rest for a while.", "fade"),
    ("pt-br", 130, "Sirva quente, com um pouco de manteiga.", "quiet"),
    ("es", 190, "Sal y aceite al gusto, nada más.", "fade"),
    ("en-us", 130, "Have a nice day, and see you next time.", "fade"),
]
HUMAN = ["goforward", "numbers", "something", "tidigits/dhd.2934z"]
HUMAN_DIR = "/usr/share/pocketsphinx/test/data"


def ffmpeg_f32(args):
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error"] + args +
                         ["-f", "f32le", "-ac", "1", "-ar", str(RATE), "-"], check=True, capture_output=True).stdout
    a = array.array("f")
    a.frombytes(raw)
    return a


def frame_levels(s, size=FRAME):
    out = []
    for k in range(len(s) // size):
        acc = 0.0
        for v in s[k * size:(k + 1) * size]:
            acc += v * v
        out.append(10 * math.log10(acc / size + 1e-10))
    return out


def peak20(s):
    levels = frame_levels(s, 320)
    return max(levels) if levels else -100.0


def scaled(s, gain_db):
    g = 10 ** (gain_db / 20)
    return array.array("f", (v * g for v in s))


def trimmed(s, floor=1e-3):
    loud = [k for k, v in enumerate(s) if abs(v) >= floor]
    return s[loud[0]:loud[-1] + 1] if loud else s[:0]


def espeak(work, voice, speed, text):
    wav = os.path.join(work, "s.wav")
    subprocess.run(["espeak-ng", "-v", voice, "-s", str(speed), "-w", wav, text], check=True)
    return trimmed(ffmpeg_f32(["-i", wav]))


def faded(s, seconds=0.5):
    n = min(len(s), int(seconds * RATE))
    out = array.array("f", s)
    for k in range(n):
        out[len(s) - n + k] *= 1 - (k + 1) / n
    return out


def high_passed(s, fc=80.0):
    """Fourth-order Butterworth high-pass: two biquads."""
    out = list(s)
    for q in (0.5411961, 1.3065630):
        w = 2 * math.pi * fc / RATE
        alpha = math.sin(w) / (2 * q)
        a0, a1, a2 = 1 + alpha, -2 * math.cos(w), 1 - alpha
        b0 = (1 + math.cos(w)) / 2 / a0
        b1, b2, a1, a2 = -2 * b0, b0, a1 / a0, a2 / a0
        x1 = x2 = y1 = y2 = 0.0
        for k, v in enumerate(out):
            y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, v, y1, y
            out[k] = y
    return array.array("f", out)


def recorded(s, over_quiet=12.0):
    """A recorded phrase trimmed to its speech, and how far under its loudest frame speech reaches (dB):
    35 dB, or less where the recording's quiet tenth plus OVER_QUIET dB is higher (None: 35 dB)."""
    # The recordings carry microphone rumble and pops under 80 Hz: not speech.
    s = high_passed(s)
    levels = frame_levels(s)
    cut = max(levels) - 35
    if over_quiet is not None:
        cut = max(cut, sorted(levels)[len(levels) // 10] + over_quiet)
    loud = [k for k, v in enumerate(levels) if v >= cut]
    a0, b0 = max(0, (loud[0] - 5) * FRAME), min(len(s), (loud[-1] + 6) * FRAME)
    s = s[a0:b0]
    ramp = int(0.01 * RATE)
    for k in range(ramp):
        s[k] *= k / ramp
        s[len(s) - 1 - k] *= k / ramp
    return s, cut - max(levels)


def human(name):
    a = array.array("h")
    a.frombytes(open(os.path.join(HUMAN_DIR, name + ".raw"), "rb").read())
    return recorded(array.array("f", (v / 32768 for v in a)))


def noise(color, seconds, seed):
    return ffmpeg_f32(["-f", "lavfi", "-i", f"anoisesrc=color={color}:sample_rate=48000:seed={seed}:duration={seconds}"])


def hum(seconds):
    return ffmpeg_f32(["-f", "lavfi", "-i", "aevalsrc=exprs='sin(2*PI*50*t)+0.3*sin(2*PI*100*t)+0.2*sin(2*PI*150*t)"
                       f"+0.1*sin(2*PI*250*t)':sample_rate=48000:duration={seconds}"])


def music(seconds):
    # Four chords of two seconds, a bass and a pad on each half-second beat.
    root = "(110*eq(mod(floor(t/2),4),0)+87.31*eq(mod(floor(t/2),4),1)+130.81*eq(mod(floor(t/2),4),2)" \
           "+98*eq(mod(floor(t/2),4),3))"
    beat = "(0.4+0.6*exp(-5*mod(t,0.5)))"
    expr = (f"{beat}*(0.8*sin(2*PI*{root}*t)+0.35*sin(2*PI*2*{root}*t)+0.3*sin(2*PI*2.52*{root}*t)"
            f"+0.25*sin(2*PI*3*{root}*t)+0.12*sin(2*PI*4*{root}*t)+0.08*sin(2*PI*6*{root}*t))"
            f"+0.15*exp(-30*mod(t+0.25,0.5))*sin(2*PI*3000*t+30*sin(2*PI*1234*t))")
    return ffmpeg_f32(["-f", "lavfi", "-i", f"aevalsrc=exprs='{expr}':sample_rate=48000:duration={seconds}"])


def at_rms(s, db):
    rms = math.sqrt(sum(v * v for v in s) / max(1, len(s)))
    return scaled(s, db - 20 * math.log10(rms + 1e-12))


FLOORS = {
    "silencio": None,
    "rosa60": ("pink", -60), "rosa50": ("pink", -50), "marrom45": ("brown", -45), "rosa40": ("pink", -40),
    "zumbido40": ("hum", -40), "musica30": ("music", -30),
}


def laid_out(pieces, order, pauses, target=0):
    """The pieces (parts, dB under the loudest that still counts as speech) end to end in ORDER with the
    pauses in turn, repeated until TARGET seconds: the samples and per sentence (start, end, speech spans)."""
    speech = array.array("f", [0.0] * RATE)
    sentences = []
    i = 0
    while True:
        parts, below = pieces[order[i % len(order)]]
        if i:
            speech.extend([0.0] * int(pauses[(i - 1) % len(pauses)] * RATE))
        start = len(speech) / RATE
        spans = []
        top = max(max(frame_levels(p)) for p in parts)
        for j, p in enumerate(parts):
            if j:
                speech.extend([0.0] * int((0.25 + 0.25 * ((i + j) % 2)) * RATE))
            offset = len(speech) / RATE
            levels = frame_levels(p)
            for k, v in enumerate(levels):
                if v >= top - below:
                    a, b = offset + k * FRAME / RATE, offset + (k + 1) * FRAME / RATE
                    if spans and abs(spans[-1][1] - a) < 1e-9:
                        spans[-1] = (spans[-1][0], b)
                    else:
                        spans.append((a, b))
            speech.extend(p)
        sentences.append((start, len(speech) / RATE, spans))
        i += 1
        if i >= len(order) and len(speech) / RATE >= target - 3:
            break
    speech.extend([0.0] * RATE)
    return speech, sentences


def write_truth(path, speech, sentences):
    with open(path, "w") as f:
        for a, b, spans in sentences:
            f.write(f"sentence {a:.4f} {b:.4f}\n")
            for x, y in spans:
                f.write(f"speech {x:.4f} {y:.4f}\n")
        f.write(f"length {len(speech) / RATE:.4f}\n")


def write_floors(out, speech, floors, chosen, beds=None):
    """OUT/NAME.wav: the speech over each floor named in CHOSEN (all when empty); BEDS maps a bed kind
    of our own to a function of the seconds that makes it."""
    seconds = len(speech) / RATE + 0.1
    makers = {"hum": hum, "music": music, "pink": lambda t: noise("pink", t, 7), "brown": lambda t: noise("brown", t, 7)}
    makers.update(beds or {})
    for name, spec in floors.items():
        if chosen and name not in chosen:
            continue
        if spec is None:
            mixed = speech
        else:
            kind, db = spec
            bed = at_rms(makers[kind](seconds)[:len(speech)], db)
            mixed = array.array("f", (a + b for a, b in zip(speech, bed)))
        pcm = array.array("h", (max(-32768, min(32767, int(round(v * 32767)))) for v in mixed))
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "s16le", "-ar", str(RATE), "-ac", "1",
                        "-i", "-", os.path.join(out, name + ".wav")], input=pcm.tobytes(), check=True)


def main():
    out = sys.argv[1]
    target = float(sys.argv[2]) if len(sys.argv) > 2 else 0
    os.makedirs(out, exist_ok=True)
    pieces = []  # (parts, dB under the loudest frame that counts as speech)
    for voice, speed, text, kind in SENTENCES:
        parts = [espeak(out, voice, speed, p.strip()) for p in text.split("|")]
        gain = PEAK - max(peak20(p) for p in parts) - (QUIET if kind == "quiet" else 0)
        parts = [scaled(p, gain) for p in parts]
        if kind == "fade":
            parts[-1] = faded(parts[-1])
        pieces.append((parts, 35.0))
    for i, name in enumerate(HUMAN):
        s, below = human(name)
        gain = PEAK - peak20(s) - (QUIET if i == 2 else 0)
        pieces.append(([scaled(s, gain)], -below))
    # Human phrases spread among the synthetic ones.
    order = list(range(len(SENTENCES)))
    for i, h in enumerate(range(len(SENTENCES), len(pieces))):
        order.insert(3 + i * 5, h)
    speech, sentences = laid_out(pieces, order, PAUSES, target)
    write_truth(os.path.join(out, "talk.truth"), speech, sentences)
    write_floors(out, speech, FLOORS, sys.argv[3:])
    os.remove(os.path.join(out, "s.wav"))


if __name__ == "__main__":
    main()
