#!/usr/bin/env bash
# The built program under a virtual X display, from a video to an exported
# movie: opens a video with 1.5 s of silence in its middle, plays a second,
# cuts the silences from the tool strip, exports from the export sheet (the
# save panel answers MERVEX_SMOKE_SAVE_TO in this mode) and waits for the
# export queue. The movie is H.264 and shorter than the source by about the
# silence.
# Usage: export_e2e.sh <mervex>
set -euo pipefail
mervex=$1

source "$(dirname "$0")/private_home.sh"

# Sound 0–1 s, silence 1–2.5 s, sound 2.5–3.5 s, over a moving picture.
video=$work/pausa.mp4
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=30:duration=3.5 \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 \
  -f lavfi -i anullsrc=r=48000:cl=mono:d=1.5 \
  -f lavfi -i sine=frequency=660:sample_rate=48000:duration=1 \
  -filter_complex '[1:a][2:a][3:a]concat=n=3:v=0:a=1[a]' -map 0:v -map '[a]' \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$video"

out=$work/exportado.mp4
export MERVEX_SMOKE_SAVE_TO=$out
export MERVEX_SMOKE_SCRIPT='@0;play:1;Cortes/Cortar silêncios;Arquivo/Exportar…;clicar:Salvar no computador…;esperar:exportações'

xvfb-run -a "$mervex" "$video" >"$work/out.txt" 2>&1 &
pid=$!
# The program quits by itself when the script ends; four minutes at most.
for _ in $(seq 2400); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: the program did not quit"; cat "$work/out.txt"; exit 1; fi
status=0
wait "$pid" || status=$?
pid=
if [ "$status" -ne 0 ]; then echo "FAIL: exit status $status"; cat "$work/out.txt"; exit 1; fi
if [ ! -s "$out" ]; then echo "FAIL: nothing exported at $out"; cat "$work/out.txt"; exit 1; fi

codec=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of default=nw=1:nk=1 "$out")
length=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$out")
source=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$video")
python3 - "$codec" "$length" "$source" <<'PY'
import sys
codec, length, source = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
if codec != "h264":
    sys.exit(f"FAIL: the export is {codec}, expected h264")
# The silence is 1.5 s; the cut keeps a short pad of quiet on each side.
cut = source - length
if not 0.9 <= cut <= 1.6:
    sys.exit(f"FAIL: the export lasts {length:.2f} s against {source:.2f} s of source ({cut:.2f} s cut)")
print(f"ok: h264, {length:.2f} s from {source:.2f} s ({cut:.2f} s of silence cut)")
PY
