#!/usr/bin/env bash
# Builds the release tree if needed and runs every benchmark, printing the figures that
# bench/README.md reports: the filter per channel against the bare out-of-place FFT pair and
# against the fused path's own transforms (one thread); ZvDeblur against ZvRestore; the
# in-process filter chains with 1, 4 and all threads against as many independent FFT pairs; 30
# chained ZvRestore + ZvBlur pairs (memory, creation cold and warm, throughput); the velmo tool from the test card, a raw file, a pipe and pipe to pipe against those chains, and
# its input alone; the start-up of the worker chains with and without saved FFTW wisdom; and the
# speed against FFmpeg's fftfilt and deconvolve filters on the same grey frames (skipped when
# ffmpeg is not installed).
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
threads=(1 4 "$all")

# Frames for the peers live in memory where the machine has a RAM disk.
scratch=/dev/shm
[[ -d $scratch && -w $scratch ]] || scratch=${TMPDIR:-/tmp}
work=$(mktemp -d "$scratch/velmo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One FFTW wisdom file for the whole run: every program and every velmo run then uses the same
# plans (FFTW_MEASURE may choose differently in each process, plans whose speeds differ by some
# per cent), and only the first plans at all.
wisdom=$work/wisdom
# The programs and the module use that file alone, never the user's cache.
export VELMO_WISDOM=off
section() { printf '\n== %s\n' "$*"; }
now() { date +%s.%N; }
# calc EXPRESSION: evaluates a floating-point expression.
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
# verdict VALUE OP LIMIT: "holds" or "does not hold".
verdict() { awk "BEGIN { print ($1 $2 $3) ? \"holds\" : \"does not hold\" }"; }
# best A B: the larger of two numbers.
best() { awk "BEGIN { print ($1 > $2) ? $1 : $2 }"; }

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

# velmo_pipe_to_pipe INPUT FRAMES ARGS...: FRAMES raw frames of INPUT fed to velmo through a
# pipe, its raw output read from a pipe; sets run_fps as velmo_run does.
velmo_pipe_to_pipe() {
  local input=$1 frames=$2 line
  shift 2
  line=$({ repeat_file "$input" "$frames" | "$velmo" -p -i - "$@" -o - --format raw |
           cat >/dev/null; } 2>&1 | tail -n 1)
  [[ $line =~ frames\ in\ ([0-9.]+)\ s,\ ([0-9.]+)\ fps ]] || {
    echo "bench: unexpected output of velmo $*: $line" >&2
    exit 1
  }
  run_fps=${BASH_REMATCH[2]}
}

# repeat_file FILE FRAMES: FILE (50 frames) over and over, enough for FRAMES frames.
repeat_file() {
  local i
  for ((i = 0; i < ($2 + 49) / 50; ++i)); do cat "$1"; done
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

section "per channel against the FFT floors, one thread ($repetitions repetitions, interleaved)"
"$bench/channel_bench" --wisdom "$wisdom" --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.1 --benchmark_out="$build/bench/channel_bench.json"

section "ZvDeblur against a ZvRestore channel, one thread"
"$bench/deblur_bench" --wisdom "$wisdom" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_filter=Ratios 2>/dev/null | grep median || true

section "chains at 1920x1080, in process"
"$bench/scaling_bench" --wisdom "$wisdom" --threads "$(IFS=,; echo "${threads[*]}")" |
  tee "$work/scaling.txt"
pairs_all=$(awk -v n="$all" '$1 == n { print $2 }' "$work/scaling.txt")
chains_all=$(awk -v n="$all" '$1 == n { print $4 }' "$work/scaling.txt")
echo "target: chains at $all threads >= 1.1 x $all independent pairs:" \
  "$(calc "$chains_all / $pairs_all")x, $(verdict "$chains_all / $pairs_all" '>=' 1.1)"

section "30 chained ZvRestore() + ZvBlur() pairs at 1920x1080, in process, $all threads"
# Its own planner from nothing (no wisdom file): the cold creation is timed against one filter.
"$bench/chain_bench" "$all"

section "velmo -p '$script' at 1920x1080 YV12 (frames per second; / chains in process)"
# The test card drawn by the tool; the same card as raw video read from a file, fed through a
# pipe, and fed through a pipe with the output written to a pipe. Each the better of two runs.
card=$work/card-1920x1080.yuv
"$velmo" -i testcard:1920x1080:50 -o "$card" --format raw
raw=(--raw yuv420p:1920x1080)
printf '%7s %9s %9s %14s %14s %14s %14s\n' threads "pairs/s" "chains" "testcard" \
  "raw file" "raw pipe" "pipe to pipe"
for n in "${threads[@]}"; do
  # 100 frames a thread, a run of one to two seconds: the chains in process are timed after a
  # warm-up, and in a shorter run the filling of the pipeline, the first frame of each worker
  # (which makes its working buffers) and the last frames' drain weigh up to a tenth. The raw
  # file at all cores takes a few GB of memory.
  frames=$((100 * n))
  file=$work/card-$n.yuv
  repeat_file "$card" "$frames" >"$file"
  pairs=$(awk -v n="$n" '$1 == n { print $2 }' "$work/scaling.txt")
  chains=$(awk -v n="$n" '$1 == n { print $4 }' "$work/scaling.txt")
  fps=()
  for mode in card file pipe pipes; do
    top=0
    for _ in 1 2; do
      case $mode in
        card) velmo_run -i "testcard:1920x1080:$frames" -t "$n" --wisdom "$wisdom" "$script" ;;
        file) velmo_run -i "$file" "${raw[@]}" -t "$n" --wisdom "$wisdom" "$script" ;;
        pipe) velmo_run -i <(repeat_file "$card" "$frames") "${raw[@]}" -t "$n" \
                --wisdom "$wisdom" "$script" ;;
        pipes) velmo_pipe_to_pipe "$card" "$frames" "${raw[@]}" -t "$n" --wisdom "$wisdom" \
                 "$script" ;;
      esac
      top=$(best "$top" "$run_fps")
    done
    fps+=("$top")
  done
  rm -f "$file"
  printf '%7d %9.2f %9.2f %7.2f %6.3f %7.2f %6.3f %7.2f %6.3f %7.2f %6.3f\n' "$n" "$pairs" \
    "$chains" "${fps[0]}" "$(calc "${fps[0]} / $chains")" "${fps[1]}" \
    "$(calc "${fps[1]} / $chains")" "${fps[2]}" "$(calc "${fps[2]} / $chains")" "${fps[3]}" \
    "$(calc "${fps[3]} / $chains")"
  last=("${fps[@]}")
done
echo "target: velmo at $all threads >= 0.95 x chains from a raw file:" \
  "$(verdict "${last[1]} / $chains_all" '>=' 0.95) (from a pipe: see the pipe alone below)"
# The input alone: no script, every core, 600 frames.
file=$work/card-alone.yuv
repeat_file "$card" 600 >"$file"
velmo_run -i "$file" "${raw[@]}" -t "$all"
alone_file=$run_fps
rm -f "$file"
velmo_run -i <(repeat_file "$card" 600) "${raw[@]}" -t "$all"
alone_pipe=$run_fps
velmo_run -i "testcard:1920x1080:600" -t "$all"
echo "the input alone, no script, $all threads: raw file $alone_file fps, raw pipe $alone_pipe" \
  "fps, test card $run_fps fps"
echo "target: >= 900 fps from a file: $(verdict "$alone_file" '>=' 900);" \
  ">= 500 fps from a pipe: $(verdict "$alone_pipe" '>=' 500)"
# What the pipe itself carries: the same producer, the pipe emptied without copying, on an idle
# machine and while velmo filters the test card on every core. No reader goes faster.
frame_bytes=$((1920 * 1080 * 3 / 2))
drain() { repeat_file "$card" 600 | "$bench/pipe_drain" "$frame_bytes"; }
[[ $(drain) =~ ([0-9.]+)\ fps ]] && ceiling_idle=${BASH_REMATCH[1]}
"$velmo" -i testcard:1920x1080:100000 -t "$all" --wisdom "$wisdom" "$script" >/dev/null 2>&1 &
loaded=$!
sleep 1
[[ $(drain) =~ ([0-9.]+)\ fps ]] && ceiling_loaded=${BASH_REMATCH[1]}
kill -INT "$loaded"
wait "$loaded" || true
echo "the pipe alone (the same producer, nothing copied out): $ceiling_idle fps idle," \
  "$ceiling_loaded fps with velmo filtering on every core"
echo "target: velmo from a pipe at $all threads >= 0.9 x the pipe alone under the same load:" \
  "$(calc "${last[2]} / $ceiling_loaded")x, $(verdict "${last[2]} / $ceiling_loaded" '>=' 0.9)"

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
  fi
done

section "the peers: FFmpeg's fftfilt and deconvolve on the same grey frames"
if ! command -v ffmpeg >/dev/null; then
  echo "ffmpeg is not installed: skipped"
  exit 0
fi
deblur='ZvDeblur()'
printf '%-10s %-8s %9s %9s %9s %11s %9s %11s %9s\n' size threads "velmo" fftfilt "velmo/fft" \
  deconvolve "velmo/deco" ZvDeblur "ZvD/deco"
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
    restore_fps=$run_fps
    velmo_run -i <(for ((i = 0; i < repeats; ++i)); do cat "$grey"; done) --raw "gray:$size" \
      -t "$velmo_threads" --wisdom "$wisdom" "$deblur"
    label=$([[ $mode == one ]] && echo "1" || echo "default")
    printf '%-10s %-8s %9.2f %9.2f %9.2f %11.2f %9.2f %11.2f %9.2f\n' "$size" "$label" \
      "$restore_fps" "$fft" "$(calc "$restore_fps / $fft")" "$deco" \
      "$(calc "$restore_fps / $deco")" "$run_fps" "$(calc "$run_fps / $deco")"
    if [[ $size == 1920x1080 && $mode == one ]]; then
      echo "  per 1080p frame at one thread: velmo $(calc "1000 / $restore_fps") ms," \
        "fftfilt $(calc "1000 / $fft") ms, deconvolve $(calc "1000 / $deco") ms," \
        "ZvDeblur $(calc "1000 / $run_fps") ms"
      echo "  target at one thread: >= 2 x fftfilt: $(verdict "$restore_fps / $fft" '>=' 2)," \
        ">= 6 x deconvolve: $(verdict "$restore_fps / $deco" '>=' 6)"
    fi
  done
done
echo "(frames per second; FFmpeg's 'default' is its own threading, velmo's is one thread per core;"
echo " velmo runs '$script', ZvDeblur '$deblur', both on the frames as raw grey video)"
