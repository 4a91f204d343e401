#!/usr/bin/env bash
# The built program under a virtual X display: opens a short video, splits
# it at 1.5 s through the window's menu, closes its windows, and the project
# file in the projects folder holds two clips.
# Usage: window_smoke.sh <mervex>
set -euo pipefail
mervex=$1

source "$(dirname "$0")/private_home.sh"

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
socket_there() { compgen -G "$XDG_RUNTIME_DIR/mervex-$(id -u)-*.socket" >/dev/null; }
if ! poll socket_there; then echo "FAIL: no socket in $XDG_RUNTIME_DIR"; cat "$work/out.txt"; exit 1; fi
if ! QT_QPA_PLATFORM=offscreen timeout 30 "$mervex" "$work/segunda.mp4"; then
  echo "FAIL: the second launch did not hand over and end"; exit 1
fi
expect_saved "$folder/segunda.darivuvazar"
