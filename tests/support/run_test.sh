#!/bin/sh
# Runs one test program the way every test of make check runs: on an X
# server of its own, so that tests can run side by side, and with a home,
# configuration, cache and data folder of its own that start empty and go
# with it, so that nothing of the machine or its user (settings, a warm
# cache, the game's variables) reaches the test.
#   sh run_test.sh PROGRAM [ARGUMENT...]
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mok_test_XXXXXX") || exit 1
xvfb=""
finish() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 130' INT TERM

export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export XDG_DATA_HOME="$scratch/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
unset MOK_DATA_DIR MOK_LOG XDG_RUNTIME_DIR
# No session bus: a library that would otherwise launch one forks to do so,
# which a sanitized, threaded game may not survive.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus"

# Xvfb chooses a free display itself and writes its number once it listens.
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "run_test.sh: Xvfb is missing (make deps-check installs it)" >&2
    exit 1
fi
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
number=""
for _ in $(seq 1 200); do
    number=$(cat "$scratch/display" 2>/dev/null)
    [ -n "$number" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$number" ]; then
    echo "run_test.sh: the test's X server did not start:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$number"

"$@"
exit $?
