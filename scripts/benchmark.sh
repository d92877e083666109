#!/bin/sh
# Builds the benchmarks over a generated catalogue of Homebrew's size and
# runs them: the catalogue's, then the main window's, then the program's own
# resident memory over that catalogue. Arguments go to both benchmark
# programs (--benchmark_filter=...).
set -eu
cd "$(dirname "$0")/.."
TOLVA_EXTRA_PACKAGES="python3 ${TOLVA_EXTRA_PACKAGES:-}" scripts/install-dependencies.sh

# A release build beside the one the other scripts use, so that neither
# reconfigures the other.
build="${TOLVA_BUILD_DIR:-build}-benchmarks"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVA_BUILD_TESTS=OFF -DTOLVA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target tolva_benchmarks tolva_window_benchmarks tolva_benchmark_home tolva
"$build/benchmarks/tolva_benchmarks" "$@"
"$build/benchmarks/tolva_window_benchmarks" "$@"

# The program itself, offscreen, over a home holding the generated catalogue
# saved fresh: its peak resident memory (VmHWM) once it has settled. It runs
# without a network where it can, so nothing leaves this machine.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
"$build/benchmarks/tolva_benchmark_home" "$home"
isolate=""
if unshare -n true 2>/dev/null; then
    isolate="unshare -n"
fi
env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" QT_QPA_PLATFORM=offscreen \
    $isolate "$build/src/tolva" >/dev/null 2>&1 &
program=$!
peak=""
steady=0
tries=0
# Read every half second until the peak has not grown for three seconds.
while [ "$steady" -lt 6 ] && [ "$tries" -lt 120 ] && kill -0 "$program" 2>/dev/null; do
    sleep 0.5
    tries=$((tries + 1))
    now="$(awk '/^VmHWM:/ { print $2 }' "/proc/$program/status" 2>/dev/null || true)"
    if [ -n "$now" ] && [ "$now" = "$peak" ]; then
        steady=$((steady + 1))
    else
        steady=0
        peak="$now"
    fi
done
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
if [ -n "$peak" ]; then
    echo "tolva over the saved catalogue: peak resident memory $((peak / 1024)) MB"
else
    echo "tolva over the saved catalogue: no memory figure (the program ended early)"
fi
