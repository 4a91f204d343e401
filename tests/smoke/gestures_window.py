#!/usr/bin/env python3
"""A hand on chosen controls and on a picture window, in a real X session.

Opens a fixture video whose project has spoken words and a picture shown
as "Janela", and checks through the test probe:
- a drag on the picture in the preview selects it, boxes it and moves it
  as one undo step (the saved position moves with the drag), and one Ctrl+Z
  takes it back;
- in the captions tab, a drop-down chosen by a click ("Saída") and the
  size slider clicked on its handle keep their values under wheel notches
  that rest on them: the panel scrolls and the project stays as it was;
- in Configurações, Esc on the open "Idioma da fala" list closes the list
  and not the window; a language chosen there stays chosen, in the window
  and in the stored settings, under the wheel;
- Ctrl+Q in the studio ends the program.
PNG snapshots of the screen go to the snapshot folder.
"""
import json
import os
import subprocess
import sys
import time
import uuid

import hand_window as hw  # the session, the runner and the checks
from hand_window import check


class Gestures(hw.Hand):
    prefix = "gestures"

    def notches(self, at, count=5):
        self.xdo("mousemove", str(at[0]), str(at[1]))
        self.xdo("click", "--repeat", str(count), "--delay", "60", "5")


def saved(path):
    with open(path) as f:
        return json.load(f)


def settings_files(x):
    """Every file of the user's settings folder, with its bytes."""
    found = {}
    for folder, _, names in os.walk(os.path.join(x.work, "config")):
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                found[os.path.join(folder, name)] = f.read()
    return found


def with_words_and_picture(x):
    """The fixture video's project, given words and a picture in a window, opened again."""
    picture = os.path.join(x.work, "quadro.png")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180", "-frames:v", "1",
                    picture], check=True)

    def in_a_window(p):
        p["overlays"] = [{"id": str(uuid.uuid4()).upper(), "kind": "media", "sourceStart": 0, "duration": 20,
                          "text": "", "y": 0.5, "scale": 1, "mediaStart": 0,
                          "media": "file://" + picture, "layout": "window"}]

    return hw.with_words(x, in_a_window)


def drag_the_window(x):
    s = x.wait(lambda s: s.get("texts") and s["texts"][0].get("rect"), 20)
    if not check(s is not None, "the picture in \"Janela\" has a place in the preview"):
        print(json.dumps(x.state().get("texts")))
        return
    s = x.settled(0.5)
    before, history = saved(s["file"])["overlays"][0], s["history"]
    r = s["texts"][0]["rect"]
    cx, cy = int(r[0] + r[2] / 2), int(r[1] + r[3] / 2)
    check(before.get("x") is None, "the picture starts in its corner, never placed")
    x.snapshot("janela-before")
    x.xdo("mousemove", str(cx), str(cy), "mousedown", "1")
    for step in range(1, 6):
        time.sleep(0.3)  # the hand rests longer than the editor's pause
        x.xdo("mousemove", str(cx + 16 * step), str(cy + 30 * step))
    time.sleep(0.3)
    s = x.state()
    check(s.get("itemBox") is not None, "the dragged picture is boxed")
    x.snapshot("janela-dragged")
    x.xdo("mouseup", "1")
    s = x.settled(0.5)
    time.sleep(0.3)
    s = x.settled(0.3)
    check(s["selection"], "the picture is what is selected")
    check(s["history"] == history + 1, "the drag is one undo step", f"({history} → {s['history']})")
    after = saved(s["file"])["overlays"][0]
    # The pointer holds the picture's middle: the stored place is where the
    # drag ended (y counts from the bottom), and the preview shows it there.
    preview = s["preview"]
    end_x, end_y = (cx + 80 - preview[0]) / preview[2], 1 - (cy + 150 - preview[1]) / preview[3]
    check(after.get("x") is not None and abs(after["x"] - end_x) < 0.03 and abs(after["y"] - end_y) < 0.03,
          "the stored place is where the drag ended",
          f"({before.get('x')}, {before['y']} → {after.get('x')}, {after['y']}; drag ended at {end_x:.3f}, {end_y:.3f})")
    r2 = s["texts"][0]["rect"]
    check(abs(r2[0] + r2[2] / 2 - cx - 80) < 6 and abs(r2[1] + r2[3] / 2 - cy - 150) < 6,
          "the preview shows the picture where it was dropped", f"({r} → {r2})")
    x.focus_window()
    s = x.press("ctrl+z")
    s = x.wait(lambda s: s["history"] == history, 5) or x.state()
    time.sleep(0.3)
    s = x.settled(0.3)
    back = saved(s["file"])["overlays"][0]
    check(back.get("x") == before.get("x") and back["y"] == before["y"], "one Ctrl+Z takes the whole drag back",
          f"({back.get('x')}, {back['y']})")


def wheel_resting_on(x, name, what, panel, stored):
    """Five notches resting on the control `name`: it keeps its value, the
    panel scrolls when it can, and `stored()` is as it was."""
    s = x.settled(0.3)
    c = s["controls"].get(name)
    if not check(c is not None, f"{what}: the control is on screen"):
        return
    scroll = s["scrollPanels"].get(panel, {})
    before = stored()
    x.notches(c["at"])
    time.sleep(0.3)
    s = x.settled(0.4)
    shown = s["controls"].get(name, {}).get("value", c["value"])
    check(shown == c["value"], f"{what}: the notches leave the value shown", f"({c['value']} → {shown})")
    check(stored() == before, f"{what}: the notches leave what is stored")
    after = s["scrollPanels"].get(panel, {})
    if scroll.get("max", 0) > scroll.get("value", 0):
        check(after.get("value", 0) > scroll["value"], f"{what}: the notches scroll the panel",
              f"({scroll['value']} → {after.get('value')} of {scroll['max']}; focus {s.get('focus')}, "
              f"popup {s.get('popup')}, at {c['at']})")
    x.snapshot(f"wheel-{name.split('/')[-1]}")


def choose_next_in(x, name):
    """Opens the drop-down `name` by a click and picks the next entry by keys."""
    at = x.state()["controls"][name]["at"]
    x.click_at(at)
    if not check(x.wait(lambda s: s.get("popup"), 5) is not None, f"a click opens \"{name}\"'s list"):
        return False
    x.key("Down")
    x.key("Return")
    x.wait(lambda s: not s.get("popup"), 5)
    return True


def captions_panel(x):
    x.focus_window()
    at = x.state().get("tabs", {}).get("legendas")
    if not check(at is not None, "the captions tab is on the rail"):
        return
    x.click_at(at)
    x.wait(lambda s: "painelLegendas" in s.get("scrollPanels", {}), 5)
    s = x.settled(0.5)
    project = s["file"]

    def project_now():
        time.sleep(0.2)  # past the editor's pause, had anything changed
        x.settled(0.2)
        with open(project, "rb") as f:
            return f.read(), x.state()["history"]

    # "Saída" is further down the panel: the wheel over the panel brings it.
    for _ in range(12):
        if x.state()["controls"].get("painelLegendas/saida"):
            break
        x.notches(x.state()["scrollPanels"]["painelLegendas"]["centre"], 2)
        time.sleep(0.2)
    if check(x.state()["controls"].get("painelLegendas/saida") is not None, "\"Saída\" comes into view"):
        history = x.settled(0.3)["history"]
        if choose_next_in(x, "painelLegendas/saida"):
            s = x.wait(lambda s: s["history"] == history + 1, 5)
            check(s is not None, "the chosen \"Saída\" is one step")
            wheel_resting_on(x, "painelLegendas/saida", "captions \"Saída\" after a choice", "painelLegendas", project_now)
    for _ in range(12):
        if x.state()["controls"].get("painelLegendas/tamanho"):
            break
        x.notches(x.state()["scrollPanels"]["painelLegendas"]["centre"], 2)
        time.sleep(0.2)
    c = x.state()["controls"].get("painelLegendas/tamanho")
    if check(c is not None, "the size slider comes into view"):
        history = x.settled(0.3)["history"]
        x.click_at(c["at"])  # on its handle: focus, no change
        s = x.wait(lambda s: s["controls"].get("painelLegendas/tamanho", {}).get("focus"), 5)
        check(s is not None, "a click gives the size slider the focus")
        wheel_resting_on(x, "painelLegendas/tamanho", "captions size slider after a click", "painelLegendas", project_now)
        check(x.state()["history"] == history, "the click and the notches add no step")


def settings_window(x):
    x.focus_window()
    x.key("ctrl+comma")
    s = x.wait(lambda s: any("Configurações" in w for w in s.get("windows", [])) and
               s["controls"].get("rolagemConfiguracoes/idiomaPadrao"), 10)
    if not check(s is not None, "Ctrl+, opens Configurações"):
        return
    time.sleep(0.3)
    x.snapshot("settings-open")
    at = s["controls"]["rolagemConfiguracoes/idiomaPadrao"]["at"]
    x.click_at(at)
    if check(x.wait(lambda s: s.get("popup"), 5) is not None, "a click opens the \"Idioma da fala\" list"):
        x.snapshot("settings-list-open")
        x.key("Escape")
        s = x.wait(lambda s: not s.get("popup"), 5)
        time.sleep(0.4)
        s = x.state()
        check(s is not None and not s.get("popup"), "Esc closes the list")
        check(any("Configurações" in w for w in s.get("windows", [])), "and Configurações stays open",
              f"({s.get('windows')})")
        x.snapshot("settings-after-esc")
    chosen = x.state()["controls"].get("rolagemConfiguracoes/idiomaPadrao", {}).get("value")
    if choose_next_in(x, "rolagemConfiguracoes/idiomaPadrao"):
        s = x.settled(0.3)
        now = s["controls"].get("rolagemConfiguracoes/idiomaPadrao", {}).get("value")
        check(now != chosen, "a language is chosen by click and keys", f"({chosen} → {now})")
        wheel_resting_on(x, "rolagemConfiguracoes/idiomaPadrao", "Configurações \"Idioma da fala\" after a choice", "rolagemConfiguracoes",
                         lambda: settings_files(x))
    x.key("Escape")
    s = x.wait(lambda s: not any("Configurações" in w for w in s.get("windows", [])), 5)
    check(s is not None, "Esc with no list open closes Configurações")


def quit_by_keys(x):
    """Ctrl+Q in the studio ends the program, not just the project."""
    if not check(x.app.poll() is None, "the program still runs", f"(status {x.app.returncode})"):
        return
    s = x.state()
    check(s.get("studio"), "the studio shows before Ctrl+Q")
    x.focus_window()
    x.key("ctrl+q")
    deadline = time.time() + 20
    while x.app.poll() is None and time.time() < deadline:
        time.sleep(0.05)
    check(x.app.poll() == 0, "Ctrl+Q ends the program", f"(status {x.app.poll()})")


if __name__ == "__main__":
    sys.exit(hw.main(__doc__, Gestures, with_words_and_picture,
                     [drag_the_window, captions_panel, settings_window, quit_by_keys]))
