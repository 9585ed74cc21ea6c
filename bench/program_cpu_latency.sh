#!/usr/bin/env bash
# Usage: program_cpu_latency.sh NIMBRA NIMBRA_CLI [SECONDS=30] [DISPLAY_NUMBER=first free from 90]
#        [CONFIGURATION...]
# What the whole program costs and how old the data its views show is, on the simulated 500 000-baud
# stream of 32 × 18 16-bit frames (the simulator at 50 000 bytes a second, 42 frames/s, on a
# pseudo-terminal) under Xvfb at 1920 × 1080. For each configuration: the program's CPU in % of one core
# from /proc/PID/task/*/schedstat (the scheduler's own count of each thread's time on a CPU, in ns: the
# clock-tick counts of /proc/PID/stat charge a whole tick to whoever runs when it falls, which misjudges
# threads that wake often and briefly) over SECONDS once its windows have settled, its RSS from
# /proc/PID/status at the end of them, and, when the program has --latency-report, each view's paints/s
# and latency p50/p99 (as the program's report gives them, over the view's whole life). Each
# configuration starts from a fresh settings file. Give configuration names to run only those:
#   views     array, screen and data views, running
#   graphs11  the same and the graph windows of channels 1-11
#   graphs32  the same and all 32 graph windows
#   paused    all three views and 32 graph windows, the run paused 3 s after it began, so that the
#             views show data (needs the program's --pause-after)
#   stopped   all three views and 32 graph windows, no run (the port closed, the device streaming)
#   closed    a run with every view closed
set -eu
bin=$1
cli=$2
seconds=${3:-30}
display_number=${4:-}
shift $(($# < 4 ? $# : 4))
settle=8

if [ -z "$display_number" ]; then
    display_number=90
    while [ -e "/tmp/.X$display_number-lock" ] || [ -e "/tmp/.X11-unix/X$display_number" ]; do
        display_number=$((display_number + 1))
    done
fi
display=:$display_number
work=$(mktemp -d)
Xvfb "$display" -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do
    [ -S "/tmp/.X11-unix/X$display_number" ] && break
    kill -0 $xvfb 2>/dev/null || { echo "Xvfb could not start on $display" >&2; exit 1; }
    sleep 0.1
done
help=$("$bin" --help)
has_option() { grep -q -- "$1" <<<"$help"; }

# Nanoseconds on a CPU of the program's threads alive now.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%.0f\n", ns}'; }

# Each view's line of a latency report: "array 59.0/s p50 9.0 ms p99 14.0 ms".
latency_lines() {
    python3 - "$1" <<'EOF'
import json, sys
report = json.load(open(sys.argv[1]))
for view in report["views"]:
    latency = view["latency_ms"]
    ms = f"p50 {latency['p50']:.1f} ms p99 {latency['p99']:.1f} ms" if latency["count"] else "no samples"
    print(f"    {view['name']:<7} {view['paints_per_second']:6.1f} paints/s  {ms}")
EOF
}

measure() {  # NAME OPTION...: prints the configuration's line and, with a report, its views' lines
    local name=$1
    shift
    "$cli" sim --columns 32 --rows 18 --width 2 --byte-rate 50000 --rate 2000 >"$work/sim.out" 2>&1 &
    local sim=$!
    local pts=""
    for _ in $(seq 50); do
        pts=$(grep -o '/dev/pts/[0-9]*' "$work/sim.out" | head -1 || true)
        [ -n "$pts" ] && break
        sleep 0.1
    done
    local report=$work/$name.json
    local reporting=()
    has_option --latency-report && reporting=(--latency-report "$report" --quit-after $((settle + seconds + 2)))
    rm -f "$work/nimbra.ini" "$report"
    DISPLAY=$display NIMBRA_INI=$work/nimbra.ini "$bin" --port "$pts" --baud 500000 "$@" "${reporting[@]}" \
        >"$work/$name.out" 2>&1 &
    local program=$!
    sleep "$settle"
    local before after rss
    if ! kill -0 "$program" 2>/dev/null || ! before=$(cpu_ns "$program"); then
        echo "$name: the program ended early: $(tail -c 300 "$work/$name.out")"
        kill "$sim"
        wait "$sim" 2>/dev/null || true
        return
    fi
    sleep "$seconds"
    after=$(cpu_ns "$program")
    rss=$(awk '/^VmRSS/ {print int($2 / 1024)}' "/proc/$program/status")
    if [ ${#reporting[@]} -eq 0 ]; then kill "$program"; fi
    wait "$program" || echo "    (the program ended with status $?: $(tail -c 300 "$work/$name.out"))"
    kill "$sim"
    wait "$sim" 2>/dev/null || true
    printf '%-9s %6.2f %% of one core  %4d MB RSS\n' "$name" "$(echo "scale=3; 100 * ($after - $before) / 1000000000 / $seconds" | bc)" "$rss"
    if [ -s "$report" ]; then latency_lines "$report"; fi
}

all_views=(--view array,screen,data)
run() {
    case "$1" in
        views) measure views "${all_views[@]}" --run ;;
        graphs11) measure graphs11 "${all_views[@]}" --graphs 1-11 --run ;;
        graphs32) measure graphs32 "${all_views[@]}" --graphs all --run ;;
        paused)
            if has_option --pause-after; then
                measure paused "${all_views[@]}" --graphs all --run --pause-after 3
            else
                echo "paused    (skipped: this program has no --pause-after)"
            fi
            ;;
        stopped) measure stopped "${all_views[@]}" --graphs all ;;
        closed) measure closed --run ;;
        *)
            echo "unknown configuration '$1'" >&2
            exit 2
            ;;
    esac
}

echo "$seconds s per configuration after $settle s to settle, on display $display"
if [ $# -eq 0 ]; then set -- views graphs11 graphs32 paused stopped closed; fi
for configuration in "$@"; do run "$configuration"; done
