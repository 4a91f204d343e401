#!/usr/bin/env python3
"""The studio under a real hand, in a real X session (Xvfb and xdotool).

Opens a fixture video, gives its project spoken words (so it has captions),
opens the project again and checks, through the test probe:
- ten wheel notches over a drop-down, spin box or slider of each scrolling
  panel (captions, AI, the library's sections, the inspector's whole-video
  and item views) scroll the panel and leave the saved project byte for
  byte as it was, with no undo step;
- with a text selected, a slow drag on the caption (resting between moves)
  moves the caption and not the text, and one Ctrl+Z takes the whole drag
  back and nothing more.
PNG snapshots of the screen go to the snapshot folder.

Its session, openings and runner serve the other studio tests (focus,
gestures, studio), and `main` gives each its usage.
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import keys_window as kw  # noqa: E402  (the session and checks of the keys test)

check = kw.check

# The panels, with how to bring each on screen.
LIBRARY_PANELS = [("legendas", "painelLegendas"), ("ia", "painelIA"), ("texto", "secaoTexto"),
                  ("audio", "secaoAudio"), ("efeitos", "secaoEfeitos"), ("filtros", "secaoFiltros"),
                  ("elementos", "secaoElementos"), ("transicoes", "secaoTransicoes")]


class Hand(kw.Session):
    prefix = "hand"

    def reopen(self, path):
        """Starts the program again on `path`, with the same folders."""
        self.out = open(os.path.join(self.work, "out.txt"), "a")
        self.app = subprocess.Popen([self.mervex, path], env=self.env(), stdout=self.out, stderr=subprocess.STDOUT)

    def click_at(self, at):
        self.xdo("mousemove", str(at[0]), str(at[1]), "click", "1")

    def end_app(self):
        self.app.terminate()
        self.app.wait(30)
        # The last run's state must not pass for the next one's.
        for name in ("state.json", "keys.log"):
            if os.path.exists(os.path.join(self.probe, name)):
                os.remove(os.path.join(self.probe, name))


def opened(x):
    s = x.wait(lambda s: s.get("studio") and not s.get("busy") and s.get("file"), 60)
    if s is None or x.wait(lambda s: s.get("previewBuilt"), 60) is None:
        print(x.output())
        sys.exit("FAIL: the project did not open in the studio")
    x.focus_window()
    return x.settled(0.5)


def with_words(x, change=None):
    """The project of the fixture video, given words every 0.4 s (and what
    `change` does to it), opened again."""
    s = opened(x)
    project = s["file"]
    # Written 150 ms after the load; the window would only close the project.
    if not x.wait(lambda s: os.path.exists(project), 10):
        sys.exit(f"FAIL: the project was never written to {project}")
    time.sleep(0.5)
    x.end_app()
    with open(project) as f:
        p = json.load(f)
    said = ["olá", "gente", "hoje", "vamos", "falar", "de", "roda", "e", "gestos", "no", "estúdio", "certo"]
    p["words"] = [{"text": said[i % len(said)], "start": round(0.4 * i, 3), "end": round(0.4 * i + 0.35, 3)}
                  for i in range(24)]
    if change:
        change(p)
    with open(project, "w") as f:
        json.dump(p, f)
    x.reopen(project)
    return opened(x)


def saved(path):
    with open(path, "rb") as f:
        return f.read()


def wheel_over(x, panel, what):
    """Ten notches over a control of `panel`: it scrolls and nothing is edited."""
    s = x.wait(lambda s: s.get("scrollPanels", {}).get(panel, {}).get("centre"), 5)
    if not check(s is not None, f"{what}: the panel is on screen"):
        return
    x.snapshot(f"before-wheel-{panel}")
    p = s["scrollPanels"][panel]
    before_bytes, history = saved(s["file"]), s["history"]
    aim = p.get("control") or p["centre"]
    x.xdo("mousemove", str(aim[0]), str(aim[1]))
    x.xdo("click", "--repeat", "10", "--delay", "40", "5")
    after = x.settled(0.5)
    time.sleep(0.3)  # past the editor's pause, had anything changed
    after = x.settled(0.3)
    moved = after["scrollPanels"].get(panel, {}).get("value", -1)
    if p["max"] > 0:
        check(moved > p["value"], f"{what}: ten notches over \"{p.get('controlName', 'the panel')}\" scroll it",
              f"({p['value']} → {moved} of {p['max']})")
    check(saved(s["file"]) == before_bytes, f"{what}: the saved project is byte-identical")
    check(after["history"] == history, f"{what}: no undo step", f"({history} → {after['history']})")
    x.snapshot(f"after-wheel-{panel}")


def wheel_everywhere(x):
    for tab, panel in LIBRARY_PANELS:
        at = x.state().get("tabs", {}).get(tab)
        if not check(at is not None, f"the {tab} tab is on the rail"):
            continue
        x.click_at(at)
        x.wait(lambda s: panel in s.get("scrollPanels", {}), 5)
        time.sleep(0.3)
        wheel_over(x, panel, f"library {tab}")
    x.focus_window()
    wheel_over(x, "inspetorVideo", "inspector, whole video")


def text_then_caption_drag(x):
    x.focus_window()
    s = x.press("t")
    s = x.wait(lambda s: len(s.get("texts", [])) == 1, 5)
    if not check(s is not None, "T adds a text"):
        return
    added = s["history"]
    time.sleep(0.3)
    x.key("Return")  # keeps "Seu texto", as a step of its own
    x.wait(lambda s: s["history"] == added + 1, 5)
    s = x.wait(lambda s: s.get("selection") and "rolagemItem" in s.get("scrollPanels", {}), 5)
    check(s is not None, "the new text is selected and the inspector shows it")
    wheel_over(x, "rolagemItem", "inspector, the text")

    s = x.settled(0.5)
    if not check(s.get("caption") is not None, "a caption shows at the playhead"):
        return
    text_before, caption_y, history = s["texts"][0], s["captionY"], s["history"]
    r = s["caption"]
    cx, cy = int(r[0] + r[2] / 2), int(r[1] + r[3] / 2)
    x.snapshot("text-selected")
    # A slow drag upwards, the hand resting between moves.
    x.xdo("mousemove", str(cx), str(cy), "mousedown", "1")
    for step in range(1, 6):
        time.sleep(0.4)
        x.xdo("mousemove", str(cx), str(cy - 18 * step))
    time.sleep(0.4)
    x.snapshot("caption-dragged")
    x.xdo("mouseup", "1")
    s = x.settled(0.5)
    time.sleep(0.3)
    s = x.settled(0.3)
    check(s["captionY"] > caption_y + 0.02, "the drag moved the caption", f"({caption_y} → {s['captionY']})")
    check(s["texts"][0]["x"] == text_before["x"] and s["texts"][0]["y"] == text_before["y"],
          "the selected text stayed where it was", f"({text_before} → {s['texts'][0]})")
    check(s.get("selectedCaption") is not None and not s.get("selection"), "the caption is what is selected now")
    check(s["history"] == history + 1, "the slow drag is one undo step", f"({history} → {s['history']})")

    x.focus_window()
    s = x.press("ctrl+z")
    s = x.wait(lambda s: abs(s["captionY"] - caption_y) < 1e-9, 5) or x.state()
    check(abs(s["captionY"] - caption_y) < 1e-9, "one Ctrl+Z takes the whole drag back",
          f"({s['captionY']} for {caption_y})")
    check(len(s["texts"]) == 1 and s["history"] == history, "and nothing more: the text is still there",
          f"(texts {len(s['texts'])}, history {s['history']})")
    x.snapshot("drag-undone")


def still_runs(x):
    """A step that ends the run when the program has ended."""
    return check(x.app.poll() is None, "the program still runs", f"(status {x.app.returncode})")


def run(x, opening, steps):
    """Starts the program on a fixture video (`x.video`), brings it up with
    `opening`, takes the `steps` in turn (up to one that answers False) and
    gives the outcome."""
    try:
        x.start_x()
        x.video = os.path.join(x.work, "fala.mp4")
        kw.make_video(x.video)
        x.start_app(x.video)
        opening(x)
        x.snapshot("opened")
        for step in steps:
            if step(x) is False:
                break
        return kw.outcome(x)
    finally:
        x.stop()


USAGE = """
Usage: {} <mervex> <snapshot folder>
Exit status 77 (skipped) where no X server can run."""


def main(doc, session, opening, steps):
    """A window test from its command line: a `session` on the program and
    the snapshot folder it was given, run as `run` does."""
    mervex, snapshots = kw.arguments(doc + USAGE.format(os.path.basename(sys.argv[0])))
    return run(session(mervex, snapshots), opening, steps)


if __name__ == "__main__":
    sys.exit(main(__doc__, Hand, with_words, [wheel_everywhere, text_then_caption_drag, still_runs]))
