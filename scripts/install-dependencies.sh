#!/bin/sh
# Installs the Debian packages that building, running and testing Tolva need.
# Safe to run again: apt-get skips what is already there.
set -eu

packages="
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins
  qt6-l10n-tools qt6-tools-dev libqt6svg6 adwaita-icon-theme fonts-dejavu-core
  qcoro-qt6-dev qtkeychain-qt6-dev libplist-dev libxml2-dev libicu-dev libpam0g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libssl-dev
  openssl git procps psmisc libplist-utils python3
  pipx
  ansible nix-bin
"
extra="${TOLVA_EXTRA_PACKAGES:-}"

missing=""
for p in $packages $extra; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

as_root=""
[ "$(id -u)" -eq 0 ] || as_root="sudo"
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -qq
# shellcheck disable=SC2086
$as_root apt-get install -y -qq --no-install-recommends $missing
