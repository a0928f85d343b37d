#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tool's main job on a sample it
# makes itself: the built-in test card gets a true 9-pixel horizontal motion
# blur (ffmpeg's convolution, phase and all, as a camera makes it), velmo
# estimates the blur blind and restores it with ZvDeblur, and the blurred and
# the restored picture are written side by side to OUT.png (default demo.png)
# with the luma PSNR of each against the sharp card.
# Usage: scripts/demo.sh [OUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-demo.png}")
"$root/scripts/deps.sh" ffmpeg
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release >&2
velmo=$root/build/release/cli/velmo

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$velmo" -i testcard:720x480:1 -o sharp.y4m
# The motion of a camera blurs the colour too: each plane at full resolution, then 4:2:0.
box="'1 1 1 1 1 1 1 1 1'"
ffmpeg -v error -i sharp.y4m -vf "format=yuv444p,convolution=0m=$box:1m=$box:2m=$box:0rdiv=1/9:1rdiv=1/9:2rdiv=1/9:0mode=row:1mode=row:2mode=row" \
  -pix_fmt yuv420p blurred.y4m
# The estimate prints the script that restores the clip; run exactly that.
"$velmo" -i blurred.y4m --estimate-blur >estimate.txt || { cat estimate.txt >&2; exit 1; }
cat estimate.txt
script=$(sed -n "s/^restore with: .* '\(.*\)'$/\1/p" estimate.txt)
"$velmo" -i blurred.y4m -o restored.y4m "$script"

psnr() {  # luma PSNR of $1 against the sharp card
  ffmpeg -v info -i "$1" -i sharp.y4m -lavfi "[0:v][1:v]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR y:\([0-9.inf]*\).*/\1/p'
}
echo "blurred:  $(psnr blurred.y4m) dB"
echo "restored: $(psnr restored.y4m) dB ($script)"
ffmpeg -v error -y -i blurred.y4m -i restored.y4m -filter_complex \
  "[0:v]drawtext=text=blurred:x=12:y=12:fontsize=32:fontcolor=white:box=1:boxcolor=black[a];[1:v]drawtext=text=restored:x=12:y=12:fontsize=32:fontcolor=white:box=1:boxcolor=black[b];[a][b]hstack" \
  -frames:v 1 "$out" 2>/dev/null ||
  ffmpeg -v error -y -i blurred.y4m -i restored.y4m -filter_complex hstack -frames:v 1 "$out"
echo "wrote $out (blurred on the left, restored on the right)"
