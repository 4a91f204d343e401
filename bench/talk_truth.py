"""The truth file of a talk (speech_edges_talks.py, speech_recorded_talks.py):
"sentence A B" lines, each followed by its "speech X Y" spans, and one
"length L" line. Gives ([(a, b, [(x, y), …]), …], length)."""


def read(path):
    sentences, length = [], 0.0
    for line in open(path):
        p = line.split()
        if p[0] == "sentence":
            sentences.append((float(p[1]), float(p[2]), []))
        elif p[0] == "speech":
            sentences[-1][2].append((float(p[1]), float(p[2])))
        elif p[0] == "length":
            length = float(p[1])
    return sentences, length
