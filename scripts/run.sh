#!/bin/sh
# Builds Tolva and starts it; arguments are passed on to the program.
set -eu
cd "$(dirname "$0")/.."
scripts/install-dependencies.sh

build="${TOLVA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tolva
exec "$build/src/tolva" "$@"
