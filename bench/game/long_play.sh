#!/bin/sh
# Long play: runs the game from a build folder for some minutes (10 unless
# told) with random arrow keys held and the menu opened and closed now and
# then, and reports how its resident memory grows per minute after the first
# minute, as a share of what it held then; its open files and threads at the
# end against the first minute's; and whether frames kept coming (two
# screenshots taken a moment apart each minute differ). Not a test: run it by
# hand, under Xvfb when there is no display:
#   sh bench/game/long_play.sh build [minutes]
set -e
BUILD=$(cd "${1:-build}" && pwd)
MINUTES=${2:-10}
# Growth is measured against the first minute, so there must be a second.
[ "$MINUTES" -ge 2 ] 2>/dev/null || { echo "long play needs 2 minutes or more" >&2; exit 2; }
if [ -z "$DISPLAY" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$BUILD" "$MINUTES"
fi

WORK=$(mktemp -d /tmp/mok_long_play.XXXXXX)
ln -s "$BUILD/mok_datos" "$WORK/mok_datos"
cd "$WORK"
# As a player who has seen the how-to-play card, so play starts at once.
printf '&videomode=1&videoresolution=1&howtoplayseen=1&' >mok.ini
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$BUILD/mok" </dev/null 2>stderr.txt &
GAME=$!
trap 'kill $GAME 2>/dev/null; wait $GAME 2>/dev/null; rm -rf "$WORK"' EXIT

WINDOW=""
for _ in $(seq 600); do
    WINDOW=$(xdotool search --name '^Mok  ' 2>/dev/null | head -n 1) && [ -n "$WINDOW" ] && break
    sleep 0.1
done
[ -n "$WINDOW" ] || { echo "no game window" >&2; exit 1; }
sleep 10 # past loading

# A random number below $1, from the kernel's generator.
below() { echo $(( $(od -An -N2 -tu2 /dev/urandom) % $1 )); }
resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$GAME/status"; }
open_files() { ls "/proc/$GAME/fd" | wc -l; }
threads() { ls "/proc/$GAME/task" | wc -l; }
key() { xdotool windowfocus "$WINDOW" 2>/dev/null; xdotool "$@"; }
# 1 when two screenshots a moment apart differ: the game still draws.
drawing() {
    import -window "$WINDOW" a.png 2>/dev/null
    sleep 0.5
    import -window "$WINDOW" b.png 2>/dev/null
    changed=$(compare -metric AE a.png b.png null: 2>&1 || true)
    [ "${changed%% *}" -gt 0 ] 2>/dev/null && echo 1 || echo 0
}

key key Escape # play starts with the menu open
START=$(date +%s)
: >samples.txt
MINUTE=0
DRAWN=0
while [ $(( $(date +%s) - START )) -lt $(( MINUTES * 60 )) ]; do
    kill -0 $GAME 2>/dev/null || { echo "the game ended during play" >&2; cat stderr.txt >&2; exit 1; }
    ELAPSED=$(( $(date +%s) - START ))
    echo "$ELAPSED $(resident_kb) $(open_files) $(threads)" >>samples.txt
    if [ $(( ELAPSED / 60 )) -ge $MINUTE ]; then
        DRAWN=$(( DRAWN + $(drawing) ))
        MINUTE=$(( MINUTE + 1 ))
    fi
    case $(below 12) in
    0) key key Escape; sleep 1; key key Escape ;; # the menu, open and closed
    *)
        ARROW=$(echo Left Right Up Down | cut -d' ' -f$(( $(below 4) + 1 )))
        key keydown "$ARROW"
        sleep "0.$(below 10)$(below 10)"
        key keyup "$ARROW"
        ;;
    esac
done

# Growth after the first minute: least squares over the later samples.
awk -v minutes="$MINUTES" -v drawn="$DRAWN" -v checks="$MINUTE" '
    $1 >= 60 {
        if (!base) { base = $2; files = $3; threads = $4 }
        n++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2
        last = $2; last_files = $3; last_threads = $4
    }
    END {
        slope = (n * sxy - sx * sy) / (n * sxx - sx * sx) * 60
        printf "played %d minutes, %d memory samples after the first minute\n", minutes, n
        printf "resident memory after one minute: %d kB, at the end: %d kB\n", base, last
        printf "growth per minute after the first: %.1f kB, %.4f%% of the one-minute figure\n",
               slope, 100 * slope / base
        printf "open files at the end / after one minute: %d / %d = %.2f\n",
               last_files, files, last_files / files
        printf "threads at the end / after one minute: %d / %d = %.2f\n",
               last_threads, threads, last_threads / threads
        printf "frames kept coming in %d of %d minutes\n", drawn, checks
    }' samples.txt
