#!/usr/bin/env bash
# Runs the thread, device and window test programs N times in a row from a build folder while
# stress-ng keeps both cores busy: a test that depends on timing shows itself here before CI does.
# Usage: tests/repeat_under_load.sh [BUILD_FOLDER (default build-asan)] [N (default 20)] [PROGRAM...]
set -u
cd "$(dirname "$0")/.."
folder=${1:-build-asan}
runs=${2:-20}
stress-ng --cpu 2 --timeout 3600 >/dev/null 2>&1 &
stress=$!
trap 'kill $stress 2>/dev/null' EXIT
export QT_QPA_PLATFORM=offscreen
programs=(tests/device/nimbra_device_tests tests/link/nimbra_link_thread_tests
          tests/simulator/nimbra_simulator_tests tests/tools/nimbra_cli_tests
          tests/app/nimbra_main_window_tests tests/app/nimbra_settings_save_failure_tests
          tests/diag/nimbra_console_window_tests
          tests/settings/nimbra_settings_tests tests/diag/nimbra_diag_tests
          tests/views/array/nimbra_array_refresher_tests tests/views/array/nimbra_array_view_tests
          tests/views/array/nimbra_array_grid_tests tests/views/screen/nimbra_screen_view_tests
          tests/views/screen/nimbra_canvas_image_tests tests/views/screen/nimbra_history_view_tests
          tests/views/screen/nimbra_screen_updater_tests
          tests/views/channel/nimbra_channel_updater_tests tests/views/channel/nimbra_channel_view_tests
          tests/views/channel/nimbra_raw_csv_file_tests tests/views/channel/nimbra_text_progress_ctrl_tests
          tests/views/graph/nimbra_chart_core_tests tests/views/graph/nimbra_line_chart_tests
          tests/views/graph/nimbra_graph_core_tests tests/views/graph/nimbra_graph_window_tests
          tests/tools/nimbra_noise_live_tests tests/tools/nimbra_output_file_tests tests/app/nimbra_program_tests
          tests/tools/nimbra_cli_command_tests tests/tools/nimbra_panel_limits_tests)
programs_given=("${@:3}")
[ ${#programs_given[@]} -gt 0 ] && programs=("${programs_given[@]}")
failed=0
for program in "${programs[@]}"; do
    passed=0
    log=$(mktemp)
    for run in $(seq "$runs"); do
        if (cd "$(dirname "$folder/$program")" && timeout 600 "./$(basename "$program")" >"$log" 2>&1); then
            passed=$((passed + 1))
        else
            failed=1
            kept=$(mktemp --suffix=".$(basename "$program").log")
            cp "$log" "$kept"
            echo "FAILED: $program, run $run; whole output in $kept; the failures:"
            grep -E -A6 "Failure|FAIL!|ERROR: |runtime error" "$log" | head -n 60
        fi
    done
    rm -f "$log"
    echo "$program: $passed of $runs passed"
done
exit $failed
