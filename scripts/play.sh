#!/bin/sh
# Starts the game from a build folder (its working folder, where mok_datos is).
# With a display the player plays. Without one the game runs for a few seconds
# under Xvfb with a short scripted play, and a screenshot is saved in the
# build folder.
set -e
BUILD=${1:-build}
cd "$BUILD"
if [ ! -x ./mok ]; then
    echo "play.sh: no mok program in $BUILD; build it first (make build)" >&2
    exit 1
fi
if [ -n "$DISPLAY" ]; then
    exec ./mok
fi

SHOT="$(pwd)/mok_play.png"
export SHOT
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    ./mok </dev/null &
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
    sleep 1
    xdotool windowfocus "$WINDOW" 2>/dev/null || true
    xdotool key Escape
    sleep 0.5
    xdotool keydown Right; sleep 1.2; xdotool keyup Right
    xdotool keydown Down; sleep 0.8; xdotool keyup Down
    sleep 0.5
    import -window "$WINDOW" "$SHOT"
    kill -TERM $GAME
    wait $GAME
'
echo "play.sh: screenshot of the scripted play saved as $SHOT"
