#!/bin/sh
# Tolva's daily upgrade of the Homebrew apps, started by the user's systemd
# timer. Arguments: the log file, then the places where brew may be, best
# first.
#
# Nobody is there to type a password: input comes from the null device and
# no askpass program is offered, so whatever asks for one fails at once
# instead of waiting for ever. Casks are upgraded without --greedy: apps that
# update themselves are left to do so.

log=$1
shift
if [ -z "$log" ]; then
    echo "usage: $0 <log file> <brew>..." >&2
    exit 2
fi

mkdir -p "$(dirname "$log")" || exit 1
# One earlier log is kept, so that the log never grows without end.
if [ -f "$log" ] && [ "$(wc -c <"$log")" -gt 1048576 ]; then
    mv -f "$log" "$log.old"
fi
exec </dev/null >>"$log" 2>&1

unset SUDO_ASKPASS HOMEBREW_UPGRADE_GREEDY
export HOMEBREW_NO_AUTO_UPDATE=1 HOMEBREW_NO_ANALYTICS=1 HOMEBREW_NO_ENV_HINTS=1

echo "==> $(date '+%Y-%m-%d %H:%M:%S')"
brew=
for candidate in "$@"; do
    if [ -x "$candidate" ]; then
        brew=$candidate
        break
    fi
done
if [ -z "$brew" ]; then
    echo "Homebrew isn't installed."
    exit 1
fi

"$brew" update || echo "Couldn't update Homebrew; upgrading to the versions it knows."
"$brew" upgrade
status=$?
echo "==> Finished with exit status $status"
exit $status
