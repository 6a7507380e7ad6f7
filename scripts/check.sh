#!/bin/sh
# make check: every test, in stages that overlap where the two cores allow.
# The end-to-end tests spend much of their time waiting for the game they
# drive, so the next builds run beside them at a low priority and take the
# cores only when the tests leave them idle; the tests keep the pace they
# would have alone. Each stage's output goes to build-logs/<stage>.log (its
# end is shown when it fails), and the stages' times are printed at the end.
#   sh scripts/check.sh          (make check calls it)
set -u
cd "$(dirname "$0")/.."
LOGS=build-logs
mkdir -p "$LOGS"
: >"$LOGS/times.txt"
LOW="nice -n 15"

now() { date +%s; }

# stage NAME COMMAND...: runs one stage into its log and records its time;
# its status is its command's.
stage() {
    name=$1
    shift
    start=$(now)
    echo "check: $name started"
    "$@" >"$LOGS/$name.log" 2>&1
    result=$?
    seconds=$(($(now) - start))
    if [ $result -eq 0 ]; then
        echo "check: $name passed in $seconds s"
        printf '%-14s %5d s\n' "$name" "$seconds" >>"$LOGS/times.txt"
    else
        echo "check: $name FAILED after $seconds s; the end of $LOGS/$name.log:" >&2
        tail -n 80 "$LOGS/$name.log" >&2
        printf '%-14s %5d s  FAILED\n' "$name" "$seconds" >>"$LOGS/times.txt"
    fi
    return $result
}

begun=$(now)
failed=0
stage plain-build make build-shipped || failed=1

if [ $failed -eq 0 ]; then
    (stage plain-tests make test-shipped) &
    tests=$!
    (stage asan-build make LOW="$LOW" build-asan) &
    build=$!
    wait $tests || failed=1
    wait $build || failed=1
fi

if [ $failed -eq 0 ]; then
    (stage asan-tests make test-asan) &
    tests=$!
    (stage tsan make LOW="$LOW" check-tsan && stage fuzz make LOW="$LOW" check-fuzz &&
        stage package make LOW="$LOW" deb) &
    rest=$!
    wait $tests || failed=1
    wait $rest || failed=1
fi

[ $failed -eq 0 ] && { stage package-tests make test-package || failed=1; }

echo "check: the time of each stage"
cat "$LOGS/times.txt"
echo "check: $(($(now) - begun)) s in all"
[ $failed -eq 0 ] && echo "check: passed" || echo "check: FAILED" >&2
exit $failed
