#!/bin/sh
# One clip split into four frame ranges, run as four jobs by GNU parallel with one shared wisdom
# file and joined with cat (the first piece with the stream header, the others --no-header):
# the joined stream must be byte for byte the one a single run writes.
# Usage: parallel_split_test.sh VELMO
set -eu
velmo=$1
if ! command -v parallel >/dev/null 2>&1; then
  echo "GNU parallel is not installed (scripts/deps.sh --test installs it): skipped"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

"$velmo" -i testcard:320x240:40 -o in.y4m
export SCRIPT='AssumeFieldBased().ZvRestore(x=4, y=1, scale=0.4).ZvBlur(x=3).ZvDeblur(x=3, y=0, iter=2)'
export VELMO="$velmo"
# The single run measures the plans and keeps them in the wisdom the jobs then share.
"$velmo" -i in.y4m -o whole.y4m --wisdom shared.wisdom -t 4 "$SCRIPT"
parallel --will-cite -j4 --halt now,fail=1 \
  '"$VELMO" -i in.y4m -o piece{#}.y4m --wisdom shared.wisdom -t 2 -s {1} -e {2} $([ {1} -gt 0 ] && echo --no-header) "$SCRIPT"' \
  ::: 0 10 20 30 :::+ 9 19 29 39
cat piece1.y4m piece2.y4m piece3.y4m piece4.y4m > joined.y4m
cmp joined.y4m whole.y4m
echo "the four pieces join into the single run's stream"
