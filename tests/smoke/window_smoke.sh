#!/usr/bin/env bash
# The built program under a virtual X display: opens a short video, splits
# it at 1.5 s through the window's menu, closes its windows, and the project
# file in the projects folder holds two clips.
# Usage: window_smoke.sh <mervex>
set -euo pipefail
mervex=$1

if ! command -v xvfb-run >/dev/null; then
  echo "SKIPPED: xvfb-run is missing (scripts/setup installs xvfb and xauth)"
  exit 77
fi

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
pid=
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache \
  XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

video=$work/aula.mp4
ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25:duration=3 -f lavfi -i sine=frequency=440:duration=3 \
  -c:v mpeg4 -c:a aac -shortest "$video"

# Waits until the condition `$1` holds, for at most 60 s, polling.
poll() {
  for _ in $(seq 600); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Ends when the program `$pid` quit with status 0 after writing `$1`.
expect_saved() {
  file=$1
  poll '[ -f "$file" ] || ! kill -0 "$pid" 2>/dev/null' || true
  if [ ! -f "$file" ]; then echo "FAIL: no project file at $file"; cat "$work/out.txt"; exit 1; fi
  if ! poll '! kill -0 "$pid" 2>/dev/null'; then echo "FAIL: the program did not quit"; cat "$work/out.txt"; exit 1; fi
  local status=0
  wait "$pid" || status=$?
  pid=
  if [ "$status" -ne 0 ]; then echo "FAIL: exit status $status"; cat "$work/out.txt"; exit 1; fi
  two_clips "$file"
}

two_clips() {
python3 - "$1" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
clips = p.get("clips", [])
if len(clips) != 2:
    sys.exit(f"FAIL: {len(clips)} clips in {sys.argv[1]}, expected 2")
print(f"ok: two clips in {sys.argv[1]}")
PY
}

export MERVEX_SMOKE_SCRIPT='@1.5;Editar/Dividir no cursor'
folder="$HOME/Videos/TOVIK Mervex"

# The video as the launch argument.
xvfb-run -a "$mervex" "$video" >"$work/out.txt" 2>&1 &
pid=$!
expect_saved "$folder/aula.darivuvazar"

# The video handed over by a second launch to the running program's window.
cp "$video" "$work/segunda.mp4"
xvfb-run -a "$mervex" >"$work/out.txt" 2>&1 &
pid=$!
socket="$XDG_RUNTIME_DIR/mervex-$(id -u).socket"
if ! poll '[ -S "$socket" ]'; then echo "FAIL: no socket at $socket"; cat "$work/out.txt"; exit 1; fi
if ! QT_QPA_PLATFORM=offscreen timeout 30 "$mervex" "$work/segunda.mp4"; then
  echo "FAIL: the second launch did not hand over and end"; exit 1
fi
expect_saved "$folder/segunda.darivuvazar"
