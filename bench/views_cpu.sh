#!/usr/bin/env bash
# Usage: views_cpu.sh NIMBRA NIMBRA_CLI [SECONDS=20] [DISPLAY_NUMBER=59]
# The CPU of the array and screen views, in % of one core: the program on the simulated 500 000-baud
# stream of 32 × 18 16-bit frames (the simulator at 50 000 bytes a second) under Xvfb at 1920 × 1080,
# from /proc/PID/stat (utime + stime) over SECONDS once the windows have settled, with the views running
# and then with the views open but no run (the port open, nothing decoded). Also per thread for the
# running case, from /proc/PID/task/*/stat.
set -eu
bin=$1
cli=$2
seconds=${3:-20}
display=:${4:-59}
work=$(mktemp -d)
Xvfb "$display" -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
hz=$(getconf CLK_TCK)

ticks() {  # PID: utime + stime of the process
    awk '{print $14 + $15}' "/proc/$1/stat"
}

thread_ticks() {  # PID: one line per thread, "tid ticks name"
    for task in /proc/"$1"/task/*; do
        awk -v tid="${task##*/}" '{ name = $2; for (i = 3; $i !~ /^[RSDZTtWXxKPI]$/; ++i) name = name "_" $i;
               print tid, $(i + 11) + $(i + 12), name }' "$task/stat" 2>/dev/null || true
    done
}

measure() {  # VIEWS RUN(--run or nothing): prints the program's CPU in % of one core
    "$cli" sim --columns 32 --rows 18 --width 2 --byte-rate 50000 --rate 2000 >"$work/sim.out" 2>&1 &
    local sim=$!
    sleep 1
    local pts
    pts=$(grep -o '/dev/pts/[0-9]*' "$work/sim.out" | head -1)
    rm -f "$work/nimbra.ini"
    # shellcheck disable=SC2086
    DISPLAY=$display NIMBRA_INI=$work/nimbra.ini "$bin" --port "$pts" --baud 500000 $2 --view "$1" \
        >/dev/null 2>&1 &
    local program=$!
    sleep 8
    local before after
    before=$(ticks "$program")
    thread_ticks "$program" | sort >"$work/threads.before"
    sleep "$seconds"
    after=$(ticks "$program")
    thread_ticks "$program" | sort >"$work/threads.after"
    kill "$program" "$sim"
    wait "$program" "$sim" 2>/dev/null || true
    echo "$1 ${2:-no run}: $(echo "scale=2; 100 * ($after - $before) / $hz / $seconds" | bc) % of one core"
    join "$work/threads.before" "$work/threads.after" 2>/dev/null |
        awk -v hz="$hz" -v s="$seconds" '{ d = $4 - $2; if (d > 0) printf "    %-8s %-20s %.2f %%\n", $1, $3, 100 * d / hz / s }'
}

measure array,screen --run
measure array,screen ""
