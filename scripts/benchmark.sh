#!/bin/sh
# Builds the benchmarks over a generated catalogue of Homebrew's size and
# runs them; arguments go to the benchmark program (--benchmark_filter=...).
set -eu
cd "$(dirname "$0")/.."
TOLVA_EXTRA_PACKAGES="python3 ${TOLVA_EXTRA_PACKAGES:-}" scripts/install-dependencies.sh

build="${TOLVA_BENCHMARK_BUILD_DIR:-build-benchmarks}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVA_BUILD_TESTS=OFF -DTOLVA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target tolva_benchmarks
exec "$build/benchmarks/tolva_benchmarks" "$@"
