#!/usr/bin/env python3
"""The studio from the keyboard, in a real X session (Xvfb and xdotool).

Opens a fixture video and checks, through the test probe:
- Tab moves the focus from the window through the top bar's controls and
  then the tab rail, each press to a new control, with the focus ring drawn;
- Space on a focused rail tab opens its panel, and Return on another opens
  that one, without playing;
- Shift+Tab from the window reaches the timeline (the end of the reading
  order), where the single-key shortcuts still work (I marks the in point,
  Space plays and pauses);
- Shift+Tab on to the timeline's zoom button: Space presses it (the zoom
  grows) and does not play; once the pointer clicked that same button, the
  ring is gone and Space plays again;
- in Configurações, Tab reaches the language drop-down with the ring, Space
  opens its list and Esc closes it with the ring still on it;
- Return on Exportar opens the sheet with a ring on its focused control, Esc
  closes it and Exportar has the focus and the ring again, the next Tab going
  on from there; a gallery of the elements tab is one Tab stop whose tiles
  the arrows walk; T adds a text, Return keeps it selected, and Esc
  deselects it.
PNG snapshots of the screen go to the snapshot folder.
"""
import sys

import hand_window as hw  # the session, the runner and the checks
from hand_window import check


class Focus(hw.Hand):
    prefix = "focus"

    def step(self, key):
        """Presses `key` and returns the state once the focus moved (None if it did not)."""
        before = self.state().get("focus")
        self.key(key)
        return self.wait(lambda s: s.get("focus") != before, 3)

    def press_for(self, key, test):
        """Presses `key` and returns the first state for which `test` holds, or
        the state as it is after 10 s: a busy machine may take a while to
        answer a key that opens a panel."""
        self.key(key)
        self.wait(test, 10)
        return self.settled(0.25)


def tab_to_rail(x):
    seen = []
    for _ in range(40):
        s = x.step("Tab")
        if s is None:
            break
        seen.append(s["focus"])
        if not s.get("focusRing"):
            break
        if s["focus"].endswith(" aba-legendas"):
            break
    check(seen and seen[-1].endswith(" aba-legendas"), "Tab reaches the captions tab of the rail, each with the ring",
          f"(focus went {seen})")
    check(len(seen) == len(set(seen)), "each Tab moved to a new control", f"({seen})")
    check(any(" projetos" in f or " desfazer" in f or " exportar" in f for f in seen),
          "the top bar's controls come before the rail", f"({seen})")
    x.snapshot("ring-on-tab")
    s = x.press_for("space", lambda s: s.get("libraryPanel") == "painelLegendas")
    check(s.get("libraryPanel") == "painelLegendas", "Space on the focused tab opens its panel",
          f"(panel {s.get('libraryPanel')}, focus {s.get('focus')})")
    check(s.get("rate") == 0, "and the video did not start", f"(rate {s.get('rate')})")
    x.snapshot("space-pressed")
    for _ in range(12):
        s = x.step("Tab")
        if s is None or s["focus"].endswith(" aba-ia"):
            break
    check(s is not None and s["focus"].endswith(" aba-ia"), "Tab goes on down the rail", f"({s and s.get('focus')})")
    s = x.press_for("Return", lambda s: s.get("libraryPanel") == "painelIA")
    check(s.get("libraryPanel") == "painelIA", "Return on the focused tab opens its panel",
          f"(panel {s.get('libraryPanel')})")


def back_to_timeline(x):
    x.focus_window()  # the focus back on the window itself, as after a click
    x.xdo("mousemove", "700", "120", "click", "1")
    x.wait(lambda s: " aba-" not in s.get("focus", ""), 3)
    s = x.step("shift+Tab")
    check(s is not None and "TimelineView" in s.get("focus", ""), "Shift+Tab from the window reaches the timeline",
          f"({s and s.get('focus')})")
    x.xdo("key", "--clearmodifiers", "Right", "Right", "Right")
    s = x.settled(0.3)
    at = s.get("time")
    s = x.press("i")
    check(s.get("markIn") is not None and abs(s["markIn"] - at) < 0.01, "I marks the in point on the focused timeline",
          f"(mark {s.get('markIn')}, time {at})")
    x.snapshot("timeline-focused")
    s = x.press("space")
    check(s.get("rate", 0) != 0, "Space plays on the focused timeline", f"(rate {s.get('rate')})")
    s = x.press("space")
    check(s.get("rate") == 0, "and pauses", f"(rate {s.get('rate')})")


def zoom_button(x):
    s = x.step("shift+Tab")
    check(s is not None and "BotaoIcone" in s.get("focus", "") and s.get("focusRing"),
          "Shift+Tab from the timeline reaches the zoom button, with the ring", f"({s and s.get('focus')})")
    if s is None or "focusAt" not in s:
        return
    x.snapshot("ring-on-zoom-button")
    zoom = s["controls"]["zoomDaTimeline"]["value"]
    s = x.press("space")
    check(s["controls"]["zoomDaTimeline"]["value"] > zoom, "Space presses the focused zoom button",
          f"(zoom {zoom} to {s['controls']['zoomDaTimeline']['value']})")
    check(s.get("rate") == 0, "and does not play", f"(rate {s.get('rate')})")
    at = s["focusAt"]
    x.xdo("mousemove", str(at[0]), str(at[1]), "click", "1")
    s = x.wait(lambda s: not s.get("focusRing"), 3) or x.state()
    check(not s.get("focusRing"), "a click on it takes the ring away", f"(focus {s.get('focus')})")
    s = x.press("space")
    check(s.get("rate", 0) != 0, "then Space plays, whatever the click left focused", f"(rate {s.get('rate')}, focus {s.get('focus')})")
    x.snapshot("clicked-then-space")
    x.press("space")


def settings_by_keys(x):
    x.focus_window()
    x.key("ctrl+comma")
    s = x.wait(lambda s: any("Configurações" in w for w in s.get("windows", [])) and
               "rolagemConfiguracoes" in s.get("focus", ""), 10)
    if not check(s is not None, "Ctrl+, opens Configurações, the focus on its scrolling form"):
        return
    check(not s.get("focusRing"), "with no ring: the window gave that focus", f"({s.get('focus')})")
    seen = []
    for _ in range(40):
        s = x.step("Tab")
        if s is None or not s.get("focusRing"):
            break
        seen.append(s["focus"])
        if s["focus"].endswith(" idiomaPadrao"):
            break
    check(seen and seen[-1].endswith(" idiomaPadrao"), "Tab reaches the language drop-down of Configurações, each with the ring",
          f"(focus went {seen}, ring {s and s.get('focusRing')})")
    x.snapshot("settings-ring-on-drop-down")
    x.key("space")
    s = x.wait(lambda s: s.get("popup"), 5)
    check(s is not None, "Space opens its list")
    x.key("Escape")
    s = x.wait(lambda s: not s.get("popup"), 5) or x.state()
    check(s.get("focus", "").endswith(" idiomaPadrao") and s.get("focusRing"), "Esc closes the list and the ring stays",
          f"(focus {s.get('focus')}, ring {s.get('focusRing')})")
    x.snapshot("settings-list-closed")
    x.key("Escape")
    check(x.wait(lambda s: not any("Configurações" in w for w in s.get("windows", [])), 5) is not None,
          "Esc closes Configurações")


def sheet_gallery_and_escape(x):
    x.focus_window()
    seen = []
    for _ in range(20):
        s = x.step("Tab")
        if s is None:
            break
        seen.append(s["focus"])
        if s["focus"].endswith(" exportar"):
            break
    check(seen and seen[-1].endswith(" exportar") and s.get("focusRing"), "Tab reaches Exportar with the ring",
          f"({seen})")
    x.key("Return")
    s = x.wait(lambda s: s.get("sheets", {}).get("exportar") and s.get("focus") and
               not s["focus"].endswith(" exportar"), 10)
    check(s is not None and s.get("focusRing"), "Return opens the export sheet, its focused control with the ring",
          f"({s and s.get('focus')}, ring {s and s.get('focusRing')})")
    x.snapshot("export-sheet-ring")
    x.key("Escape")
    s = x.wait(lambda s: not s.get("sheets", {}).get("exportar") and s.get("focus", "").endswith(" exportar"), 10)
    s = x.settled(0.3)
    check(s.get("focus", "").endswith(" exportar") and s.get("focusRing"),
          "Esc closes the sheet and Exportar has the focus and the ring again",
          f"(focus {s.get('focus')}, ring {s.get('focusRing')})")
    x.snapshot("export-sheet-closed")
    s = x.step("Tab")
    check(s is not None and " projetos" not in s.get("focus", "") and " aba-" in s.get("focus", ""),
          "the next Tab goes on to the rail", f"({s and s.get('focus')})")

    # The elements tab: its first gallery is one stop, the arrows walk it.
    for _ in range(12):
        if s is None or s["focus"].endswith(" aba-elementos"):
            break
        s = x.step("Tab")
    x.press_for("Return", lambda s: s.get("libraryPanel") == "secaoElementos")
    tiles = []
    for _ in range(12):
        s = x.step("Tab")
        if s is None or "CartaoDeGaleria" in s["focus"]:
            break
    check(s is not None and s["focus"].endswith(" elementoZoom") and s.get("focusRing"),
          "Tab reaches the first tile of the gallery with the ring", f"({s and s.get('focus')})")
    tiles.append(s and s["focus"])
    s = x.step("Right")
    check(s is not None and s["focus"].endswith(" elementoForma") and s.get("focusRing"),
          "Right moves to the next tile with the ring", f"({s and s.get('focus')})")
    x.snapshot("gallery-arrow")
    s = x.step("Tab")
    check(s is not None and not s["focus"].endswith((" elementoZoom", " elementoCongelar")),
          "one Tab leaves the gallery", f"({s and s.get('focus')})")

    # Esc takes the selection away.
    x.focus_window()
    s = x.press("t")
    s = x.wait(lambda s: s.get("selection"), 5) or s
    check(s.get("selection"), "T adds a text, selected")
    # Return keeps its first typing; the text stays selected.
    x.key("Return")
    s = x.settled(0.3)
    check(s.get("selection"), "Return keeps the new text, selected")
    x.snapshot("text-selected")
    s = x.press("Escape")
    check(not s.get("selection"), "Esc deselects it")
    x.snapshot("text-deselected")


if __name__ == "__main__":
    sys.exit(hw.main(__doc__, Focus, hw.opened,
                     [tab_to_rail, back_to_timeline, zoom_button, settings_by_keys, sheet_gallery_and_escape, hw.still_runs]))
