#!/bin/sh
# Starts the game from a build folder (its working folder, where mok_datos is).
# With a display the player plays. Without one the game runs for a few seconds
# under Xvfb with a short scripted play, from a fresh settings file, and a
# screenshot of the window at game size is saved (in the build folder, or
# where SHOT says).
#   sh scripts/play.sh [BUILD [SHOT]]
set -e
BUILD=${1:-build}
if [ ! -x "$BUILD/mok" ]; then
    echo "play.sh: no mok program in $BUILD; build it first (make build)" >&2
    exit 1
fi
if [ -n "$DISPLAY" ] && [ -z "$2" ]; then
    cd "$BUILD"
    exec ./mok
fi

SHOT=$(cd "$(dirname "${2:-$BUILD/mok_play.png}")" && pwd)/$(basename "${2:-mok_play.png}")
GAME_DIR=$(cd "$BUILD" && pwd)
# A folder of its own with the build's data, so the play starts as a first
# start does and leaves the build folder's settings alone.
PLAY_DIR=$(mktemp -d /tmp/mok_play_XXXXXX)
trap 'rm -rf "$PLAY_DIR"' EXIT
ln -s "$GAME_DIR/mok_datos" "$PLAY_DIR/mok_datos"
export SHOT GAME_DIR PLAY_DIR
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} HOME="$PLAY_DIR" xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    cd "$PLAY_DIR"
    "$GAME_DIR/mok" </dev/null &
    GAME=$!
    # The window, once it carries the game caption.
    WINDOW=""
    for i in $(seq 1 300); do
        WINDOW=$(xdotool search --name "^Mok  " 2>/dev/null | head -n 1)
        [ -n "$WINDOW" ] && break
        sleep 0.1
    done
    if [ -z "$WINDOW" ]; then
        echo "play.sh: the game window did not appear" >&2
        kill $GAME 2>/dev/null
        exit 1
    fi
    # Loading shows a white screen; play starts when it turns dark.
    for i in $(seq 1 240); do
        import -window "$WINDOW" "$SHOT" 2>/dev/null || true
        MEAN=$(convert "$SHOT" -colorspace gray -format "%[fx:mean]" info: 2>/dev/null || echo 1)
        awk "BEGIN { exit !($MEAN < 0.8) }" && break
        sleep 0.25
    done
    sleep 2 # the loading logo fades out
    xdotool windowfocus "$WINDOW" 2>/dev/null || true
    # Escape closes the menu, and a first start shows the how-to-play card,
    # which any key puts away; Shift does nothing else in play.
    xdotool key Escape
    sleep 1
    xdotool key Shift_L
    sleep 0.5
    # Down, into the first cells below the start, and a little to the right.
    xdotool keydown Down; sleep 5.6; xdotool keyup Down
    xdotool keydown Right; sleep 0.4; xdotool keyup Right
    sleep 0.6
    import -window "$WINDOW" "$SHOT"
    kill -TERM $GAME
    wait $GAME
'
echo "play.sh: screenshot of the scripted play saved as $SHOT"
