#!/bin/sh
# Runs the game's benchmarks from a build folder under Xvfb: start-up once,
# and the frame at 640x480 and 1024x768, as the engine starts a window
# (sdl12-compat's OpenGL scaling off) and with that scaling forced on.
set -e
BUILD=$(cd "${1:-build}" && pwd)
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
run() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@" </dev/null; }
run "$BUILD/bench/game/game_startup_bench" "$BUILD"
for resolution in 1 3; do
    run "$BUILD/bench/game/game_frame_bench" "$BUILD" $resolution
    SDL12COMPAT_OPENGL_SCALING=1 run "$BUILD/bench/game/game_frame_bench" "$BUILD" $resolution
done
