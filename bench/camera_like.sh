# Sourced by the benchmarks that need footage like a phone's: pictures made
# with ffmpeg's filters alone, so a run makes them in seconds and the same
# seed makes the same frames every time.
#
# camera_like KIND SECONDS OUT [SOUND]
#   KIND  talk:     python3-skimage's astronaut filling a 1080 × 1920 frame
#                   the way a speaker fills a selfie shot, with moving sensor
#                   grain, a slow hand-held drift and the exposure breathing;
#         moving:   the same photograph larger, panned so that the whole
#                   picture moves every frame (a walk-and-talk), with grain;
#         captions: white captions with a dark outline, a word or two every
#                   0.4 s, over a plain dark ground (no grain).
#   OUT   ending in ".y4m": raw 4:2:0 frames (what an encoder is measured on);
#         otherwise an MPEG-4 file as a phone writes it (H.264 at about
#         16 Mb/s, AAC), with SOUND as its audio when given (cut to SECONDS).
camera_like_portrait=/usr/lib/python3/dist-packages/skimage/data/astronaut.png

camera_like() {
  local kind=$1 seconds=$2 out=$3 sound=${4:-} graph
  [ -f "$camera_like_portrait" ] || { echo "camera_like needs python3-skimage" >&2; return 1; }
  local grain="format=yuv420p,noise=c0s=10:c1s=4:c2s=4:allf=t:all_seed=11"
  case $kind in
    talk)
      # Drift of a few pixels with two periods (breathing and the hand),
      # exposure ±3 % over nine seconds.
      graph="[0]scale=2000:2000:flags=bicubic,fps=30,\
crop=w=1080:h=1920:x='440+22*sin(2*PI*t/7)+7*sin(2*PI*t*1.3)':y='40+16*sin(2*PI*t/5.3)+5*sin(2*PI*t*0.9)',\
eq=brightness='0.03*sin(2*PI*t/9)':eval=frame,$grain[v]" ;;
    moving)
      graph="[0]scale=3200:3200:flags=bicubic,fps=30,\
crop=w=1080:h=1920:x='1000+900*sin(2*PI*t/12)':y='600+500*sin(2*PI*t/9)',$grain[v]" ;;
    captions)
      local words=(Hoje eu vou mostrar "como gravar" um "vídeo curto" "com boa luz" "e som" limpo "sem gastar" quase nada)
      local font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf i=0 t
      graph="[0]scale=64:64,geq=lum=40:cb=132:cr=124,scale=1080:1920,fps=30,format=yuv420p"
      for t in $(seq 0 0.4 "$seconds"); do
        local w=${words[$((i % ${#words[@]}))]}
        graph+=",drawtext=fontfile=$font:text='$w':fontsize=128:fontcolor=white:borderw=7:bordercolor=black:\
x=(w-text_w)/2:y=h*0.68:enable='between(t,$t,$t+0.4)'"
        i=$((i + 1))
      done
      graph+="[v]" ;;
    *) echo "camera_like: no kind $kind" >&2; return 1 ;;
  esac
  local input=(-loop 1 -framerate 30 -i "$camera_like_portrait")
  if [[ $out == *.y4m ]]; then
    ffmpeg -nostdin -loglevel error -y "${input[@]}" -filter_complex "$graph" -map "[v]" -t "$seconds" \
      -pix_fmt yuv420p -strict -1 "$out"
  elif [ -n "$sound" ]; then
    ffmpeg -nostdin -loglevel error -y "${input[@]}" -i "$sound" -filter_complex "$graph" -map "[v]" -map 1:a \
      -t "$seconds" -c:v libx264 -preset veryfast -b:v 16M -maxrate 20M -bufsize 20M -g 30 -threads 4 \
      -pix_fmt yuv420p -c:a aac -ar 48000 "$out"
  else
    ffmpeg -nostdin -loglevel error -y "${input[@]}" -filter_complex "$graph" -map "[v]" -t "$seconds" \
      -c:v libx264 -preset veryfast -b:v 16M -maxrate 20M -bufsize 20M -g 30 -threads 4 -pix_fmt yuv420p "$out"
  fi
}
