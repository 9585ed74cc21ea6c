#!/usr/bin/env bash
# What the NDJSON output costs, measured on the real nimbra-cli:
#  1. decode --json of a 29 MB recording of the simulated device (32 x 18 16-bit frames with touch
#     reports): MB of JSON written per second of CPU time (user + system) on one core; goal 100 MB/s.
#  2. monitor --json at the 500 000-baud stream (the simulator limited to 50 000 bytes/s, 32 x 18,
#     16-bit): the monitor's CPU time from /proc/PID/stat over 30 s, as % of one core; goal 2 %.
# Usage: bench/ndjson_throughput.sh [BUILD_FOLDER] [SECONDS]   (defaults: build, 30)
set -euo pipefail

build=${1:-build}
seconds=${2:-30}
cli=$build/tools/nimbra-cli
work=$(mktemp -d)
trap 'kill "${monitor:-}" "${sim:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/bench/frame_json_bench" --packet-file "$work/sim29.dat"
json_bytes=$("$cli" decode "$work/sim29.dat" --json | wc -c)
best=""
for _ in 1 2 3; do
    # user and system seconds of the run, on one core
    cpu=$( { /usr/bin/time -f "%U %S" taskset -c 0 "$cli" decode "$work/sim29.dat" --json >/dev/null; } 2>&1 |
        awk '{ print $1 + $2 }')
    if [ -z "$best" ] || awk "BEGIN { exit !($cpu < $best) }"; then best=$cpu; fi
done
echo "decode --json: $(stat -c %s "$work/sim29.dat") bytes in, $json_bytes bytes of JSON out," \
    "best of 3: $best s CPU = $(awk "BEGIN { printf \"%.0f\", $json_bytes / $best / 1e6 }") MB/s"

clock_ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
"$cli" sim --columns 32 --rows 18 --width 2 --byte-rate 50000 >"$work/sim.out" 2>/dev/null &
sim=$!
for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
port=$(head -1 "$work/sim.out")
"$cli" monitor --port "$port" --baud 500000 --json "$work/run.ndjson" >/dev/null 2>"$work/monitor.err" &
monitor=$!
sleep 3  # past the start-up
lines_before=$(wc -l <"$work/run.ndjson")
rss_before=$(awk '/^VmRSS/ { print $2 }' "/proc/$monitor/status")
before=$(cpu_ticks "$monitor")
sleep "$seconds"
after=$(cpu_ticks "$monitor")
lines_after=$(wc -l <"$work/run.ndjson")
rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$monitor/status")
echo "monitor --json: $((lines_after - lines_before)) lines in $seconds s," \
    "$(awk "BEGIN { printf \"%.2f\", 100 * ($after - $before) / $clock_ticks / $seconds }") % of one core," \
    "resident memory $rss_before KiB after 3 s, $rss KiB after $((seconds + 3)) s"
