#!/usr/bin/env bash
# make-demo.sh OUT_DIR [BUILD_DIR]
# Builds the demo publisher folder: generates the demo media with ffmpeg's lavfi sources,
# adds the texts, exam, captions and manifest of demo/, and packs them with tovimar-pack.
# Does nothing when OUT_DIR is already packed from the same inputs (script, demo/, packer).
# TOVIMAR_PUBLISHER (24 hexadecimal digits) replaces the manifest's publisher id.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 OUT_DIR [BUILD_DIR]" >&2; exit 2; }
out=${1%/}
build=${2:-$root/build}
pack=$build/tools/tovimar-pack
[ -x "$pack" ] || { echo "make-demo: $pack not found; build it: cmake --build $build --target tovimar-pack" >&2; exit 1; }
for tool in ffmpeg ffprobe sha256sum; do
  command -v "$tool" >/dev/null || { echo "make-demo: $tool is not installed" >&2; exit 1; }
done
publisher=${TOVIMAR_PUBLISHER:-}
if [ -n "$publisher" ] && ! [[ $publisher =~ ^[0-9a-fA-F]{24}$ ]]; then
  echo "make-demo: TOVIMAR_PUBLISHER must be 24 hexadecimal digits" >&2; exit 1
fi

stamp=$({ sha256sum "${BASH_SOURCE[0]}" "$pack";
          (cd "$root/demo" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum);
          echo "publisher=$publisher"; } | sha256sum | cut -d' ' -f1)
if [ -f "$out/publisher.json" ] && [ "$(cat "$out/.demo-stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "Demo course in $out is up to date."
  code=$(grep -o '"code": *"[^"]*"' "$out/publisher.json" | head -1 | sed 's/.*"\([^"]*\)"$/\1/')
  echo "Activation code: $code"
  exit 0
fi

mkdir -p "$(dirname "$out")"
work=$(mktemp -d "$out.work-XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/src
cp -r "$root/demo" "$src"
mkdir -p "$src/media" "$src/img"
if [ -n "$publisher" ]; then
  sed -i "s/\"publisher\": *\"[0-9a-fA-F]*\"/\"publisher\": \"$publisher\"/" "$src/manifest.json"
fi

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
# A caption drawn from FROM to TO seconds; nothing when the font is missing.
caption() { # TEXT SIZE Y FROM TO
  [ -f "$font" ] || return 0
  printf ",drawtext=fontfile=%s:text='%s':fontsize=%s:fontcolor=white:borderw=3:bordercolor=black@0.6:x=(w-text_w)/2:y=%s:enable='between(t,%s,%s)'" \
    "$font" "$1" "$2" "$3" "$4" "$5"
}
# Sources are written quickly and nearly lossless; tovimar-pack does the real encoding.
fast=(-c:v libx264 -preset ultrafast -crf 18 -pix_fmt yuv420p -c:a aac -b:a 192k)

echo "Generating the demo media in $work ..."
# 1. 30 s test pattern with a steady A (440 Hz); a caption per chapter.
ff -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=30$(caption 'Colours' 56 h-120 0 10)$(caption 'Motion' 56 h-120 10 20)$(caption 'Timing' 56 h-120 20 30)" \
   -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=30" \
   -ac 2 "${fast[@]}" -shortest "$src/media/pattern.mp4"

# 2. 20 s melody: a whole-tone scale, two notes a second, each with a soft attack.
melody="0.35*(1-exp(-60*mod(t,0.5)))*exp(-2.5*mod(t,0.5))*sin(2*PI*t*261.63*pow(2,floor(mod(2*t,8))/6))"
ff -f lavfi -i "aevalsrc=exprs='$melody|$melody':sample_rate=48000:duration=20:channel_layout=stereo" \
   -c:a aac -b:a 192k "$src/media/melody.m4a"
cp "$src/media/melody.m4a" "$src/img/melody.m4a"

# 3. 60 s of turning colours over three chords: A major, D major, E major.
chord() { # ROOT THIRD FIFTH (Hz): sounding from FROM to TO
  echo "between(t,$4,$5)*0.16*(sin(2*PI*$1*t)+sin(2*PI*$2*t)+sin(2*PI*$3*t))"
}
chords="$(chord 220 277.18 329.63 0 20)+$(chord 293.66 369.99 440 20 40)+$(chord 329.63 415.30 493.88 40 60.1)"
ff -f lavfi -i "gradients=size=640x360:rate=30:duration=60:n=5:speed=0.03:seed=7:c0=0x3a0ca3:c1=0x7209b7:c2=0xf72585:c3=0x4cc9f0:c4=0x4361ee,scale=1280:720,format=yuv420p$(caption 'A major' 96 '(h-text_h)/2' 0 20)$(caption 'D major' 96 '(h-text_h)/2' 20 40)$(caption 'E major' 96 '(h-text_h)/2' 40 60)" \
   -f lavfi -i "aevalsrc=exprs='$chords|$chords':sample_rate=48000:duration=60:channel_layout=stereo" \
   "${fast[@]}" -shortest "$src/media/chords.mp4"

# Pictures: the cover, stills for the welcome text, the melody's spectrum, the exam's bars.
ff -f lavfi -i "gradients=size=1280x720:n=4:seed=3:c0=0x240046:c1=0x5a189a:c2=0x9d4edd:c3=0xff6d00,format=yuv420p$(caption 'A Tour of Tovimar' 88 '(h-text_h)/2-30' 0 1)$(caption 'a demo course' 44 '(h-text_h)/2+60' 0 1)" \
   -frames:v 1 -q:v 3 "$src/img/cover.jpg"
ff -ss 12 -i "$src/media/pattern.mp4" -frames:v 1 -vf scale=640:360 "$src/img/pattern-still.png"
ff -ss 25 -i "$src/media/chords.mp4" -frames:v 1 -vf scale=640:360 "$src/img/chords-still.png"
ff -i "$src/media/melody.m4a" -frames:v 1 -q:v 3 -lavfi \
   "aformat=channel_layouts=mono,showspectrumpic=s=512x512:legend=0:color=plasma:fscale=log:scale=log:drange=90,scale=768:768:flags=bicubic,format=yuvj444p" \
   "$src/img/melody-spectrum.jpg"
ff -f lavfi -i "smptehdbars=size=640x360" -frames:v 1 "$src/img/exam-bars.png"

echo "Packing ..."
started=$SECONDS
"$pack" --preset veryfast "$src" "$out"
packed=$((SECONDS - started))
echo "$stamp" > "$out/.demo-stamp"

code=$(grep -o '"code": *"[^"]*"' "$out/publisher.json" | head -1 | sed 's/.*"\([^"]*\)"$/\1/')
echo
echo "Demo publisher folder: $out ($(du -sh "$out" | cut -f1), packed in $packed s)"
echo "Activation code: $code"
