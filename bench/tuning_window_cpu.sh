#!/usr/bin/env bash
# Usage: tuning_window_cpu.sh NIMBRA NIMBRA_CLI [SECONDS=30] [DISPLAY_NUMBER=58]
# The CPU the tuning window adds, in % of one core: the program on the simulated 500 000-baud stream of
# 32 × 18 16-bit frames (the simulator at 50 000 bytes a second) under Xvfb at 1920 × 1080, first with
# the array view alone, then with the array view and the tuning window, each from /proc/PID/stat
# (utime + stime) over SECONDS once the windows have settled. The tuning window shows what its
# settings say (a fresh settings file: raw counts, which change with every frame).
set -eu
bin=$1
cli=$2
seconds=${3:-30}
display=:${4:-58}
work=$(mktemp -d)
Xvfb "$display" -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
hz=$(getconf CLK_TCK)

measure() {  # VIEWS: prints the program's CPU in % of one core
    "$cli" sim --columns 32 --rows 18 --width 2 --byte-rate 50000 --rate 2000 >"$work/sim.out" 2>&1 &
    local sim=$!
    sleep 1
    local pts
    pts=$(grep -o '/dev/pts/[0-9]*' "$work/sim.out" | head -1)
    rm -f "$work/nimbra.ini"
    DISPLAY=$display NIMBRA_INI=$work/nimbra.ini "$bin" --port "$pts" --baud 500000 --run --view "$1" \
        >/dev/null 2>&1 &
    local program=$!
    sleep 8
    local before after
    before=$(awk '{print $14 + $15}' "/proc/$program/stat")
    sleep "$seconds"
    after=$(awk '{print $14 + $15}' "/proc/$program/stat")
    kill "$program" "$sim"
    wait "$program" "$sim" 2>/dev/null || true
    echo "scale=2; 100 * ($after - $before) / $hz / $seconds" | bc
}

without=$(measure array)
with=$(measure array,tuning)
echo "array view alone: $without % of one core"
echo "array view and tuning window: $with % of one core"
echo "the tuning window adds: $(echo "$with - $without" | bc) % of one core"
