#!/bin/sh
# Side-by-side figures: tovimar-bench (the real pipeline and software surface), mpv
# (--vo=x11 --hwdec=no) and the floor (ffmpeg -threads 1 decoding and scaling the same
# clip to the same size with the same scaler, to null), on generated 720p30 and 1080p30
# H.264/AAC clips, in a 1280x720 and a 1920x1080 (full screen) window. Needs DISPLAY (Xvfb)
# and PULSE_SERVER (a null sink with a silent stream running).
# Usage: bench/run.sh BUILD_DIR [SECONDS] [WxH ...]
set -eu
BUILD=${1:?build directory}
SECS=${2:-20}
shift 2 2>/dev/null || shift $#
SIZES=${*:-1280x720 1920x1080}
BENCH="$BUILD/bench/tovimar-bench"
CLIPS="$BUILD/bench/clips"
OUT="$BUILD/bench/out"
mkdir -p "$CLIPS" "$OUT"
: "${DISPLAY:?needs an X display (Xvfb)}"
: "${PULSE_SERVER:?needs a PulseAudio server}"

clip() { # name size
  [ -s "$CLIPS/$1.mp4" ] && return 0
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=$2:rate=30:duration=$((2 * SECS + 20))" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$((2 * SECS + 20))" \
    -c:v libx264 -g 60 -pix_fmt yuv420p -c:a aac -ac 2 -movflags +faststart "$CLIPS/$1.mp4"
}

field() { grep "^$2" "$1" | sed "s/.*$3 \([-0-9.]*\).*/\1/"; }
ratio() { awk "BEGIN { if ($2 > 0) printf \"%.2f\", $1 / $2; else print \"n/a\" }"; }

# CPU seconds and peak KiB of a command: "user+sys maxrss".
timed() {
  /usr/bin/time -f "%U %S %M" -o "$OUT/time.txt" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.3f %d", $1 + $2, $3 }' "$OUT/time.txt"
}

clip 720p 1280x720
clip 1080p 1920x1080
# A fresh sound server keeps its first client waiting while its sink wakes up: a short
# run first, so that no figure below carries that wait.
"$BENCH" "$CLIPS/720p.mp4" --seconds 2 --size 640x360 >/dev/null 2>&1 || true
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for SIZE in $SIZES; do
W=${SIZE%x*}
H=${SIZE#*x}
for name in 720p 1080p; do
  case $name in 720p) clip $name 1280x720 ;; 1080p) clip $name 1920x1080 ;; esac
  f="$CLIPS/$name.mp4"
  echo "== $name clip, ${SECS}s, window ${SIZE}, load $(cut -d' ' -f1 /proc/loadavg)"

  "$BENCH" "$f" --seconds "$SECS" --size "$SIZE" >"$OUT/$name-1x.txt"
  "$BENCH" "$f" --seconds "$SECS" --size "$SIZE" --rate 2 >"$OUT/$name-2x.txt"
  "$BENCH" "$f" --seconds 8 --size "$SIZE" --seek 4 >"$OUT/$name-seek.txt"
  QT_XCB_GL_INTEGRATION=glx "$BENCH" "$f" --seconds "$SECS" --size "$SIZE" >"$OUT/$name-glx.txt"
  cat "$OUT/$name-1x.txt"
  echo "2x: $(grep ^cpu_per_media_s_by_thread "$OUT/$name-2x.txt")"

  ours=$(field "$OUT/$name-1x.txt" cpu_s cpu_per_media_s)
  ours2=$(field "$OUT/$name-2x.txt" cpu_s cpu_per_media_s)
  ours2w=$(field "$OUT/$name-2x.txt" cpu_s cpu_per_wall_s)
  ours1w=$(field "$OUT/$name-1x.txt" cpu_s cpu_per_wall_s)
  rss=$(field "$OUT/$name-1x.txt" peak_rss_kib peak_rss_kib)
  rssglx=$(field "$OUT/$name-glx.txt" peak_rss_kib peak_rss_kib)
  stall2=$(field "$OUT/$name-2x.txt" longest_audio longest_audio_write_stall_ms)
  seek=$(field "$OUT/$name-seek.txt" seek_to_frame_ms seek_to_frame_ms)

  set -- $(timed mpv --no-config --really-quiet --vo=x11 --hwdec=no --geometry="$SIZE" \
    --autofit="$SIZE" --ao=pulse --length="$SECS" "$f")
  mpv_cpu=$(awk "BEGIN { printf \"%.3f\", $1 / $SECS }"); mpv_rss=$2
  set -- $(timed ffmpeg -nostdin -threads 1 -t "$SECS" -i "$f" \
    -vf "scale=w=$W:h=$H:force_original_aspect_ratio=decrease:flags=bicubic,format=rgb32" \
    -f null -)
  floor_cpu=$(awk "BEGIN { printf \"%.3f\", $1 / $SECS }")

  echo "cpu per media second: ours $ours, mpv $mpv_cpu ($(ratio "$ours" "$mpv_cpu")x, goal <= 0.9), floor $floor_cpu ($(ratio "$ours" "$floor_cpu")x, goal <= 1.15)"
  echo "2x: cpu per media second $ours2 ($(ratio "$ours2" "$ours")x of 1x), per wall second $ours2w ($(ratio "$ours2w" "$ours1w")x of 1x; goal <= 1.3), longest audio write stall ${stall2} ms"
  echo "peak memory KiB: ours $rss (with the GLX integration of the OpenGL setting $rssglx), mpv $mpv_rss ($(ratio "$rss" "$mpv_rss")x / $(ratio "$rssglx" "$mpv_rss")x, goal <= 1)"
  echo "seek to first new frame: ${seek} ms (goal <= 100)"
  echo
done
done
# Captions: the 720p clip in a 1280x720 window without and with cues drawn over it (a cue
# of two lines, one of them right to left, for 1.5 s of every 2 s), each run twice in turn.
vtt="$CLIPS/captions.vtt"
[ -s "$vtt" ] || awk -v n=$((2 * SECS + 20)) 'BEGIN {
  print "WEBVTT"
  for (t = 0; t < n; t += 2)
    printf "\n%02d:%02d.000 --> %02d:%02d.500\nCue %d with <b>bold</b> and <i>italic</i> words\nسطر دوم زیرنویس شماره %d\n",
      t / 60, t % 60, (t + 1) / 60, (t + 1) % 60, t / 2, t / 2
}' >"$vtt"
echo "== captions: 720p clip, ${SECS}s, window 1280x720"
for round in 1 2; do
  "$BENCH" "$CLIPS/720p.mp4" --seconds "$SECS" --size 1280x720 >"$OUT/plain-$round.txt"
  "$BENCH" "$CLIPS/720p.mp4" --seconds "$SECS" --size 1280x720 --captions "$vtt" >"$OUT/captioned-$round.txt"
  plain=$(field "$OUT/plain-$round.txt" cpu_s cpu_per_media_s)
  captioned=$(field "$OUT/captioned-$round.txt" cpu_s cpu_per_media_s)
  echo "round $round: cpu per media second without $plain, with captions $captioned ($(ratio "$captioned" "$plain")x, goal <= 1.02);" \
    "dropped without $(field "$OUT/plain-$round.txt" frames_painted dropped)," \
    "with $(field "$OUT/captioned-$round.txt" frames_painted dropped) (goal 0); $(grep ^captions "$OUT/captioned-$round.txt")"
done
echo

# The 1080p clip served by the reference server through the progressive downloader.
"$BENCH" "$CLIPS/1080p.mp4" --seconds "$SECS" --size 1920x1080 --serve >"$OUT/1080p-served.txt" || true
echo "== 1080p clip served by tovimar-server through the downloader, window 1920x1080"
cat "$OUT/1080p-served.txt"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
