#!/bin/sh
# Builds Tolva and runs every test suite.
set -eu
cd "$(dirname "$0")/.."
TOLVA_EXTRA_PACKAGES="xvfb xauth ${TOLVA_EXTRA_PACKAGES:-}" scripts/install-dependencies.sh

build="${TOLVA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_BUILD_TESTS=ON >/dev/null
cmake --build "$build"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"
