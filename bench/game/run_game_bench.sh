#!/bin/sh
# Runs the game's benchmarks from a build folder under Xvfb: start-up against
# its floors, the play frame against its floor at 640x480 and 1024x768, and
# peak memory against what the tables hold. Among its lines it prints
#   start-up / floors: R
#   frame / floor at WxH: R      (one line per window size)
#   frame / floor at WxH zoomed out at size 20: R
#   peak RSS / tables: R
set -e
BUILD=$(cd "${1:-build}" && pwd)
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
run() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@" </dev/null; }
run "$BUILD/bench/game/game_startup_bench" "$BUILD"
for resolution in 1 3; do
    run "$BUILD/bench/game/game_frame_bench" "$BUILD" $resolution
done
# The zoom on, the cell at size 20: the camera stands back and more tiles show.
run "$BUILD/bench/game/game_frame_bench" "$BUILD" 1 20
run "$BUILD/bench/game/game_memory_bench" "$BUILD"
