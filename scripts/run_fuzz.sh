#!/bin/sh
# Runs every fuzz target of a fuzz build (listed in BUILD/fuzzers.txt), each
# from its seed corpus in fuzz/corpus and the corpus it grew before.
#   sh scripts/run_fuzz.sh BUILD runs N   each target for N executions, in turn,
#                                         from a fixed seed (make check)
#   sh scripts/run_fuzz.sh BUILD time S   all targets at once for S seconds each,
#                                         0 until interrupted (make fuzz)
# Any finding (crash, sanitizer report, leak, timeout) fails the run; its
# input is kept in BUILD/findings.
set -e
BUILD=$(cd "$1" && pwd) # absolute: the targets work in folders of their own
MODE=$2
AMOUNT=$3
SRC=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$BUILD/findings"
for name in $(cat "$BUILD/fuzzers.txt"); do
    [ -x "$BUILD/$name" ] || { echo "run_fuzz.sh: no $BUILD/$name; build the fuzz targets first" >&2; exit 1; }
done
# Settings files of a few hundred bytes reach past all a reader looks at.
OPTIONS="-max_len=600 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1"

# run NAME CORPUS OPTION...: one target from its seeds and CORPUS, which it grows.
run() {
    name=$1
    corpus=$2
    shift 2
    mkdir -p "$corpus"
    seeds="$SRC/fuzz/corpus/$name"
    [ -d "$seeds" ] || seeds=""
    "$BUILD/$name" $OPTIONS -artifact_prefix="$BUILD/findings/$name-" "$@" "$corpus" $seeds
}

if [ "$MODE" = runs ]; then
    # A fixed seed and a fresh corpus: the same executions on every run.
    scratch=$(mktemp -d /tmp/mok_fuzz_corpus_XXXXXX)
    trap 'rm -rf "$scratch"' EXIT
    for name in $(cat "$BUILD/fuzzers.txt"); do
        echo "run_fuzz.sh: $name, $AMOUNT executions"
        if ! run "$name" "$scratch/$name" -runs="$AMOUNT" -seed=1 > "$BUILD/$name.log" 2>&1; then
            tail -n 40 "$BUILD/$name.log"
            echo "run_fuzz.sh: $name found a fault; its input is in $BUILD/findings" >&2
            exit 1
        fi
        grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$BUILD/$name.log" || true
    done
else
    pids=""
    for name in $(cat "$BUILD/fuzzers.txt"); do
        run "$name" "$BUILD/corpus/$name" -max_total_time="$AMOUNT" > "$BUILD/$name.log" 2>&1 &
        pids="$pids $!"
        echo "run_fuzz.sh: $name running (log in $BUILD/$name.log)"
    done
    status=0
    for pid in $pids; do wait "$pid" || status=1; done
    [ $status -eq 0 ] || echo "run_fuzz.sh: a target found a fault; its input is in $BUILD/findings" >&2
    exit $status
fi
