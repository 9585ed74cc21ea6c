#!/usr/bin/env bash
# Runs the program on the simulated device with every view open, under Xvfb at 1920 x 1080 with a fresh
# settings file, and samples its resident memory: memory that grows with running time is a leak.
# Usage: bench/full_stream_memory.sh [NIMBRA_BINARY] [MINUTES]   (defaults: build-release/app/nimbra, 10)
set -euo pipefail

binary=${1:-build-release/app/nimbra}
minutes=${2:-10}
work=$(mktemp -d)
# Ending the program lets xvfb-run stop its X server; ending xvfb-run alone would leave the server.
trap 'kill "${pid:-$program}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

cd "$work"
NIMBRA_INI=$work/nimbra.ini xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$binary" --port sim --run --view array,screen,data >/dev/null 2>&1 &
program=$!
# xvfb-run starts the program as its child: sample the program itself.
for _ in $(seq 100); do
    pid=$(pgrep -n -f "^$binary --port sim" || true)
    [ -n "$pid" ] && break
    sleep 0.1
done
[ -n "${pid:-}" ] || { echo "the program did not start"; exit 1; }

resident() { awk '/^VmRSS/ { print $2 }' "/proc/$pid/status"; }
samples=$((minutes * 6))
first=""
last=""
printf "%8s %12s\n" "seconds" "RSS (KiB)"
for i in $(seq 0 "$samples"); do
    rss=$(resident)
    [ -n "$first" ] || { sleep 10; first=$(resident); last=$first; continue; }
    if [ $((i % 6)) -eq 0 ]; then printf "%8d %12d\n" $((i * 10)) "$rss"; fi
    last=$rss
    sleep 10
done
echo "resident memory after 10 s: $first KiB, after $minutes min: $last KiB ($(((last - first) / 1024)) MiB more)"
