#!/usr/bin/env python3
"""The timeline, an export sheet and a lost video under a real hand (Xvfb and xdotool).

Opens a fixture video in `mervex` and checks, through the test probe:
- wheel notches over the timeline, before any click and again after a
  click on a clip, move the playhead by the notches (forward down, back
  up), keep the selection, and edit nothing: no undo step, the saved
  project byte for byte as it was;
- Esc on an open drop-down of the inspector closes the list and keeps the
  clip selected; Esc on the export sheet's open "Outros" menu closes the
  menu and leaves the sheet open;
- a slow drag of a clip past the next one changes the order once, at the
  release, as one undo step, and one Ctrl+Z takes the whole drag back;
- a project whose video, named with HTML, was moved away shows the list of
  missing files with the name as plain text; "Procurar…" and the video's new
  place typed into the file dialog open the project in the studio.
PNG snapshots of the screen go to the snapshot folder.
"""
import os
import shutil
import sys
import time

import hand_window as hw  # the session, the runner and the checks
from hand_window import check
from keys_window import clock, readout_time
NOTCH_PX = 48  # the timeline's scroll for one wheel notch


class Studio(hw.Hand):
    prefix = "studio"

    def notches(self, at, count, down=True):
        self.xdo("mousemove", str(int(at[0])), str(int(at[1])))
        self.xdo("click", "--repeat", str(count), "--delay", "50", "5" if down else "4")


def pps(s):
    r = s["ruler"]
    return (r["end"] - r["start"]) / s["duration"]


def middle(rect):
    return rect[0] + rect[2] / 2, rect[1] + rect[3] / 2


def on_clip_row(s):
    """A point of the clip row on screen, right of the playhead line."""
    r = s["ruler"]
    row = s.get("clipBlocks") or [[0, r["y"] + 20, 0, 34]]  # under the ruler
    return (r["left"] + r["right"]) / 2 + 120, row[-1][1] + row[-1][3] / 2


def zoomed_out(x):
    x.focus_window()
    for _ in range(6):
        if x.state()["zoom"] <= 1:
            break
        x.press("ctrl+minus")
    s = x.wait(lambda s: s["zoom"] <= 1, 5)
    check(s is not None, "Ctrl+- zooms the timeline out to the whole video", f"(zoom {x.state()['zoom']})")


def wheel(x, what, count, down=True):
    """`count` notches over the clip row: the playhead moves by them, and
    nothing else changes."""
    s = x.settled(0.3)
    before, history, selected = hw.saved(s["file"]), s["history"], s["selection"]
    step = NOTCH_PX / pps(s) * (1 if down else -1)
    target = min(max(s["time"] + count * step, 0), s["duration"])
    x.notches(on_clip_row(s), count, down)
    moved = x.wait(lambda s: abs(s["time"] - target) < 0.05 and readout_time(s) == clock(s["time"]), 5)
    s = x.settled(0.3)
    check(moved is not None, f"{what}: {count} notches {'down' if down else 'up'} move the playhead by them",
          f"(to {s['time']:.3f}, aimed at {target:.3f})")
    check(s["rate"] == 0, f"{what}: nothing plays")
    check(s["selection"] == selected, f"{what}: the selection stays as it was", f"({selected} → {s['selection']})")
    time.sleep(0.2)  # past the editor's pause, had anything changed
    s = x.settled(0.3)
    check(s["history"] == history and hw.saved(s["file"]) == before, f"{what}: the notches edit nothing",
          f"(history {history} → {s['history']})")
    return s


def wheel_before_and_after_a_click(x):
    zoomed_out(x)
    s = x.settled(0.3)
    check(not s["selection"], "nothing is selected before the first click")
    wheel(x, "wheel before any click", 4)
    s = wheel(x, "wheel before any click", 1, down=False)
    x.snapshot("wheel-before-click")

    # A cut here, then the view moved on so that both clips show.
    history = s["history"]
    s = x.press("ctrl+b")
    s = x.wait(lambda s: len(s["cutTimes"]) == 2 and s["history"] == history + 1 and
               len(s.get("clipBlocks", [])) == 2, 5)
    if not check(s is not None, "Ctrl+B splits the video in two clips", f"({x.state()['cutTimes']})"):
        return False
    wheel(x, "wheel moving the view on", 8)

    s = x.settled(0.3)
    first = s["clipBlocks"][0]
    held = s["time"]
    x.click_at(middle(first))
    s = x.wait(lambda s: s["selection"], 5)
    if not check(s is not None, "a click on the first clip selects it"):
        return False
    s = x.settled(0.3)
    check(abs(s["time"] - held) < 1e-6, "the click leaves the playhead", f"({held} → {s['time']})")
    wheel(x, "wheel after a click on a clip", 3)
    wheel(x, "wheel after a click on a clip", 2, down=False)
    x.snapshot("wheel-after-click")
    return True


def esc_closes_only_the_list(x, at, what, name):
    """A click at `at` opens the list `what`; Esc closes it. The state
    after the Esc, or None when the list never opened or never closed."""
    x.click_at(at)
    if not check(x.wait(lambda s: s.get("popup"), 5) is not None, f"a click opens {what}"):
        return None
    x.snapshot(f"{name}-open")
    x.key("Escape")
    if not check(x.wait(lambda s: not s.get("popup"), 5) is not None, f"Esc closes {what}"):
        return None
    x.snapshot(f"{name}-closed")
    return x.settled(0.3)


def esc_on_an_inspector_list(x):
    s = x.settled(0.3)
    # The clip's drop-downs ("Som entra aos poucos" …) sit low in its inspector.
    for _ in range(10):
        if s["controls"].get("rolagemItem/somEntra"):
            break
        x.notches(s["scrollPanels"]["rolagemItem"]["centre"], 2)
        s = x.wait(lambda s: s["controls"].get("rolagemItem/somEntra"), 1) or x.state()
    # The place is read once the panel has stopped scrolling: a busy machine
    # may still be taking the last notches in.
    s = x.settled(0.3)
    c = s["controls"].get("rolagemItem/somEntra")
    if not check(c is not None, "the clip's \"Som entra aos poucos\" list is on screen", f"({sorted(s['controls'])})"):
        return
    history = s["history"]
    s = esc_closes_only_the_list(x, c["at"], "\"Som entra aos poucos\"", "inspector-list")
    if s:
        check(s["selection"] and "rolagemItem" in s["scrollPanels"], "and the clip stays selected in the inspector")
        check(s["studio"] and not s["bigPreview"] and s["history"] == history, "and nothing else changes")
    x.focus_window()


def esc_on_the_export_menu(x):
    x.focus_window()
    x.press("ctrl+e")
    s = x.wait(lambda s: s["sheets"]["exportar"] and s.get("sheetButtons", {}).get("Outros"), 5)
    if not check(s is not None, "Ctrl+E opens the export sheet"):
        return
    s = esc_closes_only_the_list(x, s["sheetButtons"]["Outros"], "the \"Outros\" menu", "export-menu")
    if s:
        check(s["sheets"]["exportar"], "and the export sheet stays open")
    x.key("Escape")
    check(x.wait(lambda s: not s["sheets"]["exportar"], 5) is not None, "a second Esc closes the export sheet")
    x.focus_window()


def drag_a_clip(x):
    s = x.settled(0.3)
    cuts, history = s["cutTimes"], s["history"]
    if not check(len(s.get("clipBlocks", [])) == 2, "the timeline shows the two clips", f"({s.get('clipBlocks')})"):
        return
    first, second = s["clipBlocks"]
    # Past the middle of the second clip: the first clip goes after it.
    distance = second[0] + second[2] / 2 - (first[0] + first[2] / 2) + 60
    cx, cy = middle(first)
    x.xdo("mousemove", str(int(cx)), str(int(cy)), "mousedown", "1")
    for step in range(1, 7):
        time.sleep(0.15)  # the hand rests between moves
        x.xdo("mousemove", str(int(cx + distance * step / 6)), str(int(cy + (step % 2))))
    s = x.settled(0.3)
    check(s["cutTimes"] == cuts and s["history"] == history, "while the clip is dragged the project stays",
          f"(cuts {cuts} → {s['cutTimes']})")
    x.snapshot("clip-dragged")
    x.xdo("mouseup", "1")
    swapped = [0, round(s["duration"] - cuts[1], 3)]
    s = x.wait(lambda s: [round(t, 3) for t in s["cutTimes"]] == swapped, 5)
    check(s is not None, "the release puts the first clip after the second", f"({cuts} → {x.state()['cutTimes']})")
    s = x.settled(0.3)
    check(s["history"] == history + 1, "the drag is one undo step", f"({history} → {s['history']})")
    x.snapshot("clip-dropped")
    x.focus_window()
    x.press("ctrl+z")
    s = x.wait(lambda s: s["cutTimes"] == cuts and s["history"] == history, 5)
    check(s is not None, "one Ctrl+Z takes the whole drag back",
          f"(cuts {x.state()['cutTimes']} for {cuts}, history {x.state()['history']} for {history})")
    x.snapshot("clip-drag-undone")


def lost_video_named_with_html(x):
    """The video's name holds markup (its folder ends in "<", so the path
    reads `…/<h1 style="font-size:200px">X</h1>.mp4`); it is moved to
    another folder and found again through "Procurar…"."""
    x.end_app()
    folder = os.path.join(x.work, '<h1 style="font-size:200px">X<')
    os.makedirs(folder)
    named = os.path.join(folder, "h1>.mp4")
    shutil.copy(x.video, named)
    x.reopen(named)
    s = hw.opened(x)
    project = s["file"]
    # The first save writes the project with what its video measures.
    check(x.wait(lambda s: os.path.exists(project), 10) is not None, "the new project is saved")
    x.end_app()
    elsewhere = os.path.join(x.work, "HD externo")
    os.makedirs(elsewhere)
    moved = os.path.join(elsewhere, "h1>.mp4")
    shutil.move(named, moved)
    x.reopen(project)
    s = x.wait(lambda s: s.get("missing"), 30)
    if not check(s is not None, "a project whose video moved shows the list of missing files",
                 f"({x.state().get('error')})"):
        return
    x.snapshot("lost-video-list")
    rows = s["missing"]["rows"]
    if not check(len(rows) == 1 and rows[0].get("name") == "Gravação · h1>.mp4", "the list names the lost video",
                 f"({rows})"):
        return
    check(rows[0]["plain"], "the name shows as plain text")
    check("abrirSem" not in s["missing"]["buttons"], "the project cannot open without its recording")
    x.click_at(rows[0]["find"])
    s = x.wait(lambda s: any("QFileDialog" in w for w in s.get("windows", [])), 10)
    if not check(s is not None, "Procurar… opens a file dialog", f"({x.state().get('windows')})"):
        return
    x.settled(0.5)
    # Without a window manager the new dialog gets the keys only once focused.
    x.xdo("search", "--name", "Procurar h1", "windowfocus", "--sync")
    x.xdo("type", "--delay", "20", moved)
    x.snapshot("lost-video-dialog")
    x.key("Return")
    s = x.wait(lambda s: s.get("studio") and not s.get("busy") and not s.get("missing") and s.get("file") == project, 30)
    if check(s is not None, "the video found again opens the project in the studio",
             f"({x.state().get('missing')}, {x.state().get('error')})"):
        x.snapshot("lost-video-found")


def clips(x):
    """The wheel on the timeline, then, on the two clips it leaves, an
    inspector list and a drag."""
    if wheel_before_and_after_a_click(x):
        esc_on_an_inspector_list(x)
        drag_a_clip(x)


if __name__ == "__main__":
    sys.exit(hw.main(__doc__, Studio, hw.opened,
                     [clips, esc_on_the_export_menu, hw.still_runs, lost_video_named_with_html]))
