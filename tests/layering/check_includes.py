#!/usr/bin/env python3
"""Fails when an include crosses the layering of docs/ARCHITECTURE.md.

Every `#include "x/..."` of a file under src/ is checked against what the
file's folder may use, and third-party headers against the folders that may
use them. One table, so a new folder or a new allowance is one line here.
"""
import pathlib
import re
import sys

SRC = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")

# The document's helpers that carry no project knowledge; platform/ may use
# only these (they build as the small `document_shared` library).
SHARED = {"document/tovik_error.h", "document/json_limits.h", "document/number_text.h", "document/serial_line.h",
          "document/url.h", "document/unicode_text.h", "document/progress.h", "document/json_coding.h",
          "document/json_fwd.h", "document/fields.h", "document/enum_table.h", "document/uuid.h"}

ENGINES = {"audio", "ai", "tools", "motion", "styles", "explainer", "online"}
BELOW_EDITOR = {"document", "platform", "compose"} | ENGINES

# folder -> folders of ours it may include (besides itself)
ALLOWED = {
    "document": {"document"},
    "platform": {"platform"},  # + SHARED, checked apart
    "compose": {"document", "platform"},
    **{e: {"document", "platform", "compose", "styles"} for e in ENGINES},
    "editor": BELOW_EDITOR,
    # Screens reach engines only through the Editor and its feature objects.
    "ui": {"document", "platform", "compose", "editor"},
    "featurerun": BELOW_EDITOR | {"editor", "ui"},
    "app": BELOW_EDITOR | {"editor", "ui", "featurerun"},
}

# third-party header prefix -> folders that may include it
THIRD_PARTY = [
    (re.compile(r"^(QtWidgets|QWidget|QMainWindow|QApplication|QDialog|QPainter|QtGui|QGuiApplication)"),
     {"ui", "app", "featurerun"}),
    (re.compile(r"^(libav|libsw)"), {"platform"}),
    (re.compile(r"^(cairo|pango)"), {"platform"}),
    (re.compile(r"^(opencv2)"), {"platform", "compose"}),
]
# Q-headers of Qt Core are for the editor and up, and for the platform
# layers the design names (settings, folders, keychain, script engine).
QT_CORE = re.compile(r"^(Q[A-Z]\w*|QtCore|QtConcurrent|qcoro)")
QT_CORE_FOLDERS = {"editor", "ui", "app", "featurerun", "platform/defaults", "platform/folders",
                   "platform/secrets", "platform/js"}

# Headers that most files include stay light: only the JSON coding header
# of the document may include the JSON library itself.
HEAVY_JSON = re.compile(r"^nlohmann/json\.hpp$")
JSON_HEADERS_ALLOWED = {"document/json_coding.h"}

# Screens start no threads: work runs through the Editor's job model.
THREADS = re.compile(r"\b(QtConcurrent|std::thread|std::async|std::jthread)\b")
THREADLESS = {"ui"}

# The window's folders. kit/ holds the shared controls and knows no screen;
# each area folder is one region of the window a person names, and reaches
# another area only through the headers that area offers here (and the
# index of screens, ui/screens.h). Everything else in an area is its own.
UI_KIT = "kit"
UI_AREAS = {"shell", "player", "timeline", "library", "captions", "ai", "properties", "sheets", "home"}
UI_PUBLIC = {
    "shell": {"application.h", "editor_window.h", "update_ui.h", "test_probe.h"},
    "player": {"preview_player.h", "player_view.h", "canvas_layer.h"},
    "timeline": {"timeline_view.h", "tool_strip.h", "speed_panel.h"},
    "library": {"library.h", "motion_thumb.h"},
    "captions": {"style_gallery.h"},
    "ai": set(),
    "properties": {"properties.h"},
    "sheets": {"settings_window.h", "export_sheet.h"},
    "home": {"project_grid.h", "ready_made_tile.h"},
}


def ui_fault(rel, name):
    """What is wrong with `name` (a "ui/..." include) seen from `rel`, or None."""
    parts = name.split("/")
    if len(parts) == 2:
        if parts[1] == "screens.h" and not (rel.parts[0] == "ui" and len(rel.parts) > 2 and rel.parts[1] == UI_KIT):
            return None
        return f"{rel}: {name} is not a header of the window's folders"
    area, header = parts[1], "/".join(parts[2:])
    if area != UI_KIT and area not in UI_AREAS:
        return f"{rel}: ui/ has no folder {area}/"
    here = rel.parts[1] if rel.parts[0] == "ui" and len(rel.parts) > 2 else None
    if here == UI_KIT and area != UI_KIT:
        return f"{rel}: ui/kit/ knows no screen, and includes {name}"
    if area == UI_KIT or area == here:
        return None
    if header not in UI_PUBLIC[area]:
        return f"{rel}: {name} is private to ui/{area}/"
    return None


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def layer(rel):
    parts = rel.parts
    return parts[0]


def check(path):
    rel = path.relative_to(SRC)
    top = layer(rel)
    sub = "/".join(rel.parts[:2]) if top == "platform" else top
    faults = []
    text = path.read_text(encoding="utf-8")
    if top in THREADLESS:
        for number, line in enumerate(text.splitlines(), 1):
            code = line.split("//", 1)[0]
            if THREADS.search(code):
                faults.append(f"{rel}:{number}: {top}/ starts no threads ({THREADS.search(code).group(1)})")
    if top == "ui" and len(rel.parts) == 2 and rel.name != "screens.h" and rel.name != "CMakeLists.txt":
        faults.append(f"{rel}: every window file lives in an area folder of ui/")
    for kind, name in INCLUDE.findall(text):
        if kind == '"' and name.startswith("ui/"):
            fault = ui_fault(rel, name)
            if fault:
                faults.append(fault)
        if kind == '"':
            target = name.split("/")[0]
            if "/" not in name or target == top:
                if top == "document" and str(rel) in SHARED and name not in SHARED and name.startswith("document/"):
                    faults.append(f"{rel}: shared helper includes {name}")
                continue
            if top == "platform" and name in SHARED:
                continue
            if target not in ALLOWED.get(top, set()):
                faults.append(f"{rel}: {top}/ may not include {name}")
        else:
            for pattern, folders in THIRD_PARTY:
                if pattern.match(name) and top not in folders:
                    faults.append(f"{rel}: {top}/ may not include <{name}>")
            if QT_CORE.match(name) and top not in QT_CORE_FOLDERS and sub not in QT_CORE_FOLDERS:
                faults.append(f"{rel}: {sub}/ may not include Qt's <{name}>")
            if path.suffix == ".h" and HEAVY_JSON.match(name) and top in {"document", "editor"} \
                    and str(rel) not in JSON_HEADERS_ALLOWED:
                faults.append(f"{rel}: a {top}/ header includes <{name}>; include document/json_fwd.h "
                              "and the library in the .cpp")
    return faults


def main():
    faults = []
    for path in sorted(SRC.rglob("*")):
        if path.suffix in {".h", ".cpp"}:
            faults += check(path)
    for fault in faults:
        print(fault)
    print(f"{len(faults)} include(s) cross the layering" if faults else "layering kept")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
