#!/usr/bin/env bash
# Sets up, builds and runs NIMBRA on Debian 12: ./nimbra.sh run | test | bench | package
set -euo pipefail

cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

# Everything the build, the tests and the program need, in one list.
PACKAGES=(
    build-essential cmake ninja-build pkg-config git
    clang-14 libclang-rt-14-dev clang-format
    libgtest-dev libgmock-dev libbenchmark-dev
    libpng-dev
    libcli11-dev
    nlohmann-json3-dev python3-numpy
    qt6-base-dev qt6-serialport-dev qt6-multimedia-dev qt6-charts-dev libgl1-mesa-dev
    fonts-nanum fonts-dejavu-core locales
    dpkg-dev file help2man lintian desktop-file-utils appstream
    python3 xvfb stress-ng
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    for package in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# The log file name test shows that month names stay English under a non-English time locale.
generate_test_locale() {
    locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8' && return 0
    echo "Generating the de_DE.UTF-8 locale for the tests"
    as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
}

configure_and_build() {
    local folder=$1
    shift
    cmake -S "$ROOT" -B "$ROOT/$folder" -G Ninja "$@" >/dev/null
    cmake --build "$ROOT/$folder" --parallel "$JOBS"
}

# Builds the .deb from a configured and built folder; prints its path.
build_package() {
    local folder=$ROOT/$1
    rm -f "$folder"/package/nimbra_*.deb
    cpack --config "$folder/CPackConfig.cmake" -B "$folder/package" >&2
    ls "$folder"/package/nimbra_*.deb
}

run_ctest() {
    ctest --test-dir "$ROOT/$1" --output-on-failure --parallel "$JOBS" --timeout 300
}

# Each fuzzer runs a bounded number of inputs from an empty corpus kept under the build folder.
run_fuzzers() {
    local folder=$ROOT/build-fuzz
    local runs=${NIMBRA_FUZZ_RUNS:-100000}
    for fuzzer in "$folder"/tests/fuzz/*_fuzz; do
        [ -x "$fuzzer" ] || continue
        local corpus=$folder/corpus/$(basename "$fuzzer")
        mkdir -p "$corpus"
        local log=$corpus.log
        echo "== $(basename "$fuzzer"): up to $runs inputs"
        if ! "$fuzzer" -runs="$runs" -max_total_time=90 -max_len=4096 -rss_limit_mb=2048 "$corpus" >"$log" 2>&1; then
            tail -n 40 "$log"
            echo "fuzzer $(basename "$fuzzer") failed; the input that broke it is named above"
            return 1
        fi
        tail -n 1 "$log"
    done
}

command=${1:-}
case "$command" in
    run)
        install_packages
        configure_and_build build-release -DCMAKE_BUILD_TYPE=Release -DNIMBRA_WITH_TESTS=OFF
        shift
        if [ -x "$ROOT/build-release/app/nimbra" ]; then
            exec "$ROOT/build-release/app/nimbra" "$@"
        fi
        exec "$ROOT/build-release/tools/nimbra-cli" --help
        ;;
    test)
        install_packages
        generate_test_locale
        echo "== build and tests"
        configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBRA_WITH_BENCH=ON -DNIMBRA_WERROR=ON
        run_ctest build
        echo "== Debian package"
        package_file=$(build_package build)
        "$ROOT/tests/packaging/check_package.sh" "$package_file"
        echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
        configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DNIMBRA_WITH_QT=ON -DNIMBRA_SANITIZE=address,undefined -DNIMBRA_WERROR=ON
        run_ctest build-asan
        # Stock Qt is not built for ThreadSanitizer, so this build leaves the Qt targets out: the link's
        # threads run against a fake port and the simulated device there.
        echo "== tests without Qt under ThreadSanitizer"
        configure_and_build build-tsan -DCMAKE_BUILD_TYPE=Debug -DNIMBRA_WITH_QT=OFF -DNIMBRA_SANITIZE=thread -DNIMBRA_WERROR=ON
        run_ctest build-tsan
        echo "== fuzzers"
        configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBRA_WITH_QT=OFF -DNIMBRA_WITH_TESTS=OFF \
            -DNIMBRA_WITH_FUZZ=ON -DNIMBRA_SANITIZE=address,undefined -DNIMBRA_WERROR=ON \
            -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14
        run_fuzzers
        echo "== all tests passed"
        ;;
    bench)
        install_packages
        configure_and_build build-release -DCMAKE_BUILD_TYPE=Release -DNIMBRA_WITH_TESTS=OFF -DNIMBRA_WITH_BENCH=ON
        for bench in "$ROOT"/build-release/bench/*_bench; do "$bench"; done
        "$ROOT/bench/program_cpu_latency.sh" "$ROOT/build-release/app/nimbra" "$ROOT/build-release/tools/nimbra-cli"
        ;;
    package)
        install_packages
        configure_and_build build-release -DCMAKE_BUILD_TYPE=Release -DNIMBRA_WITH_TESTS=OFF
        package_file=$(build_package build-release)
        echo "Built $package_file"
        ;;
    *)
        echo "usage: ./nimbra.sh run | test | bench | package"
        exit 1
        ;;
esac
