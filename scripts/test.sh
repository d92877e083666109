#!/bin/sh
# Builds Tolva and runs every test suite.
set -eu
cd "$(dirname "$0")/.."
# e2fsprogs and mount make the volume of whole-second file times that the
# preferences tests mount where they may.
TOLVA_EXTRA_PACKAGES="xvfb xauth locales e2fsprogs mount ${TOLVA_EXTRA_PACKAGES:-}" scripts/install-dependencies.sh
# A locale that writes numbers with a decimal comma, for the tests that
# check reading files doesn't depend on the user's locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  as_root=""
  [ "$(id -u)" -eq 0 ] || as_root="sudo"
  $as_root localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 ||
    echo "Couldn't make the de_DE.UTF-8 locale; the test that needs it is skipped." >&2
fi

build="${TOLVA_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_BUILD_TESTS=ON >/dev/null
cmake --build "$build"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"
