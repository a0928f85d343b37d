#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo on the built-in test
# card: blur with ZvBlur, restore with ZvRestore, write demo.png side by side
# and print the PSNR of the blurred and of the restored picture.
# Usage: scripts/demo.sh [OUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release
"$root/build/release/cli/velmo" --demo "${1:-demo.png}"
