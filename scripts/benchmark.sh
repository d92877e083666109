#!/bin/sh
# Builds the benchmarks over a generated catalogue of Homebrew's size and
# runs them: the catalogue's, then the main window's. Arguments go to both
# benchmark programs (--benchmark_filter=...).
set -eu
cd "$(dirname "$0")/.."
TOLVA_EXTRA_PACKAGES="python3 ${TOLVA_EXTRA_PACKAGES:-}" scripts/install-dependencies.sh

build="${TOLVA_BENCHMARK_BUILD_DIR:-build-benchmarks}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVA_BUILD_TESTS=OFF -DTOLVA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target tolva_benchmarks tolva_window_benchmarks
"$build/benchmarks/tolva_benchmarks" "$@"
exec "$build/benchmarks/tolva_window_benchmarks" "$@"
