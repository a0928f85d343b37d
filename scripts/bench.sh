#!/usr/bin/env bash
# Builds the release tree if needed and runs every benchmark, printing the figures that
# bench/README.md reports: the filter per channel against the bare FFT pair (one thread), the
# throughput of the velmo tool with 1, 2, 4 and all threads against as many independent FFT
# pairs, the start-up of the worker chains with and without saved FFTW wisdom, and the speed
# against FFmpeg's fftfilt and deconvolve filters on the same grey frames.
#
# Usage: scripts/bench.sh
# Environment: VELMO_BUILD_DIR (default build/release), VELMO_BENCH_REPETITIONS (default 10).
# Run it on a quiet machine: every figure is a ratio of two measurements taken in this run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMO_BUILD_DIR:-$root/build/release}
repetitions=${VELMO_BENCH_REPETITIONS:-10}

"$root/scripts/deps.sh" --test
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
velmo=$build/cli/velmo
bench=$build/bench
all=$(nproc)
script='AssumeFieldBased().ZvRestore()'
threads=(1 2 4 "$all")

# Frames for the peers live in memory where the machine has a RAM disk.
scratch=/dev/shm
[[ -d $scratch && -w $scratch ]] || scratch=${TMPDIR:-/tmp}
work=$(mktemp -d "$scratch/velmo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One FFTW wisdom file for the whole run: every program and every velmo run then uses the same
# plans (FFTW_MEASURE may choose differently in each process, plans whose speeds differ by some
# per cent), and only the first plans at all.
wisdom=$work/wisdom
section() { printf '\n== %s\n' "$*"; }
now() { date +%s.%N; }
# calc EXPRESSION: evaluates a floating-point expression.
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
# verdict VALUE OP LIMIT: "holds" or "does not hold".
verdict() { awk "BEGIN { print ($1 $2 $3) ? \"holds\" : \"does not hold\" }"; }

# velmo_run ARGS...: runs velmo -p with ARGS; sets run_fps and run_seconds from its last line
# ("N frames in S s, F fps") and run_wall to the wall-clock seconds of the whole process.
velmo_run() {
  local start end line
  start=$(now)
  line=$("$velmo" -p "$@" 2>&1 >/dev/null | tail -n 1)
  end=$(now)
  [[ $line =~ frames\ in\ ([0-9.]+)\ s,\ ([0-9.]+)\ fps ]] || {
    echo "bench: unexpected output of velmo $*: $line" >&2
    exit 1
  }
  run_seconds=${BASH_REMATCH[1]}
  run_fps=${BASH_REMATCH[2]}
  run_wall=$(calc "$end - $start")
}

# ffmpeg_fps FRAMES ARGS...: runs ffmpeg with ARGS (input and filter) and prints frames per
# second of real time, from its -benchmark report.
ffmpeg_fps() {
  local frames=$1 rtime
  shift
  rtime=$(ffmpeg -hide_banner -nostdin -nostats -benchmark "$@" -f null - 2>&1 |
          sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p')
  [[ -n $rtime ]] || { echo "bench: ffmpeg $* failed" >&2; exit 1; }
  calc "$frames / $rtime"
}

section "machine"
echo "cpu:     $(lscpu | sed -n 's/^Model name: *//p'), $all cores"
echo "memory:  $(free -g | awk '/^Mem:/ { print $2 " GiB" }')"
echo "load:    $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) before the run"
echo "fftw:    $(dpkg-query -W -f='${Version}' libfftw3-single3 2>/dev/null || echo unknown)"
echo "ffmpeg:  $(ffmpeg -version | sed -n '1s/ffmpeg version \([^ ]*\).*/\1/p')"

section "per channel against the FFT floor, one thread ($repetitions repetitions, interleaved)"
"$bench/channel_bench" --wisdom "$wisdom" --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.1 --benchmark_out="$build/bench/channel_bench.json"

section "scaling at 1920x1080, in process"
"$bench/scaling_bench" --wisdom "$wisdom" --threads "$(IFS=,; echo "${threads[*]}")" |
  tee "$work/scaling.txt"

section "scaling at 1920x1080, velmo -p '$script'"
# The same test card also as raw video read from a pipe, which costs the tool less than drawing
# the card; and both inputs without the script, which is the most the tool can make of them.
card=$work/card-1920x1080.yuv
"$velmo" -i testcard:1920x1080:50 -o "$card" --format raw
printf '%7s %10s %13s %7s %13s %7s\n' threads "pairs/s" "testcard fps" "/ pairs" \
  "raw pipe fps" "/ pairs"
for n in "${threads[@]}"; do
  frames=$((40 * n))
  pairs=$(awk -v n="$n" '$1 == n { print $2 }' "$work/scaling.txt")
  velmo_run -i "testcard:1920x1080:$frames" -t "$n" --wisdom "$wisdom" "$script"
  card_fps=$run_fps
  velmo_run -i <(for ((i = 0; i < (frames + 49) / 50; ++i)); do cat "$card"; done) \
    --raw yuv420p:1920x1080 -t "$n" --wisdom "$wisdom" "$script"
  printf '%7d %10.2f %13.2f %7.3f %13.2f %7.3f\n' "$n" "$pairs" "$card_fps" \
    "$(calc "$card_fps / $pairs")" "$run_fps" "$(calc "$run_fps / $pairs")"
  pipe_fps=$run_fps
done
velmo_run -i "testcard:1920x1080:$((40 * all))" -t "$all"
card_alone=$run_fps
velmo_run -i <(for ((i = 0; i < (40 * all + 49) / 50; ++i)); do cat "$card"; done) \
  --raw yuv420p:1920x1080 -t "$all"
printf '%7s %10s %13.2f %7s %13.2f   (the input alone, no script)\n' "$all" "" "$card_alone" "" \
  "$run_fps"
echo "target: velmo at $all threads >= 0.9 x $all independent pairs:" \
  "$(verdict "$card_fps / $pairs" '>=' 0.9) from the test card," \
  "$(verdict "$pipe_fps / $pairs" '>=' 0.9) from the pipe"

section "start-up of ZvRestore's defaults at 1920x1080"
"$bench/startup_bench"
echo
echo "velmo (process wall time less the frames' time; one frame per chain):"
fresh=$work/startup-wisdom
printf '%-32s %8s %8s\n' "" "1 chain" "$all chains"
for mode in "without wisdom" "wisdom saved by a run before"; do
  times=()
  for n in 1 "$all"; do
    if [[ $mode == without* ]]; then
      rm -f "$fresh"
    else
      "$velmo" -i testcard:1920x1080:1 -t 1 --wisdom "$fresh" "$script" >/dev/null 2>&1
    fi
    velmo_run -i "testcard:1920x1080:$n" -t "$n" --wisdom "$fresh" "$script"
    times+=("$(calc "$run_wall - $run_seconds")")
  done
  printf '%-32s %7.3fs %7.3fs\n' "$mode" "${times[0]}" "${times[1]}"
  if [[ $mode == without* ]]; then
    echo "  target: $all chains <= 1.5 x one: $(calc "${times[1]} / ${times[0]}")x," \
      "$(verdict "${times[1]} / ${times[0]}" '<=' 1.5)"
  else
    echo "  target: below 0.1 s: $(verdict "${times[1]}" '<' 0.1) with $all chains," \
      "$(verdict "${times[0]}" '<' 0.1) with one"
  fi
done

section "the peers: FFmpeg's fftfilt and deconvolve on the same grey frames"
printf '%-10s %-8s %9s %9s %11s %9s %11s\n' size threads "velmo" fftfilt "velmo/fft" \
  deconvolve "velmo/deco"
for size in 720x480 1920x1080; do
  w=${size%x*}
  h=${size#*x}
  frames=$(( w > 1000 ? 50 : 200 ))
  grey=$work/grey-$size.raw
  impulse=$work/impulse-$size.raw
  ffmpeg -hide_banner -nostdin -loglevel error -f lavfi -i "testsrc2=size=$size:rate=25" \
    -frames:v "$frames" -pix_fmt gray -f rawvideo "$grey"
  # A short horizontal line at the centre: the blur deconvolve undoes.
  ffmpeg -hide_banner -nostdin -loglevel error \
    -f lavfi -i "color=c=black:s=$size:d=1,format=gray" \
    -vf "drawbox=x=iw/2-2:y=ih/2:w=5:h=1:color=white:t=fill" -frames:v 1 \
    -pix_fmt gray -f rawvideo "$impulse"
  raw=(-f rawvideo -pix_fmt gray -s "$size" -r 25)
  for mode in one default; do
    if [[ $mode == one ]]; then
      limit=(-threads 1 -filter_complex_threads 1)
      velmo_threads=1
    else
      limit=()
      velmo_threads=$all
    fi
    fft=$(ffmpeg_fps "$frames" "${limit[@]}" "${raw[@]}" -i "$grey" \
          -filter_complex "fftfilt=dc_Y=0:weight_Y='1/(1+(X*X+Y*Y)/4000)'")
    deco=$(ffmpeg_fps "$frames" "${limit[@]}" "${raw[@]}" -i "$grey" "${raw[@]}" -i "$impulse" \
           -filter_complex "[0][1]deconvolve=impulse=first")
    # With every core velmo needs more frames than the file holds to reach its pace: it reads
    # the file several times over from a pipe.
    repeats=$(( velmo_threads > 1 ? 8 : 1 ))
    velmo_run -i <(for ((i = 0; i < repeats; ++i)); do cat "$grey"; done) --raw "gray:$size" \
      -t "$velmo_threads" --wisdom "$wisdom" "$script"
    label=$([[ $mode == one ]] && echo "1" || echo "default")
    printf '%-10s %-8s %9.2f %9.2f %11.2f %9.2f %11.2f\n' "$size" "$label" "$run_fps" "$fft" \
      "$(calc "$run_fps / $fft")" "$deco" "$(calc "$run_fps / $deco")"
    if [[ $size == 1920x1080 && $mode == one ]]; then
      echo "  target at one thread: >= 1.3 x fftfilt: $(verdict "$run_fps / $fft" '>=' 1.3)," \
        ">= 4 x deconvolve: $(verdict "$run_fps / $deco" '>=' 4)"
    elif [[ $size == 1920x1080 ]]; then
      echo "  target, velmo on $all threads against FFmpeg's default threading:" \
        ">= 4 x fftfilt: $(verdict "$run_fps / $fft" '>=' 4)," \
        ">= 6 x deconvolve: $(verdict "$run_fps / $deco" '>=' 6)"
    fi
  done
done
echo "(frames per second; FFmpeg's 'default' is its own threading, velmo's is one thread per core)"
