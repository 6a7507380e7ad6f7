#!/bin/sh
# Builds the Debian package from a copy of the source tree (so the build
# leaves nothing in the tree) and puts the .deb in OUT. Checks that the
# package carries the project's version, and runs lintian on it: errors
# fail, warnings are shown.
#   sh scripts/build_deb.sh OUT
set -e
OUT=$(mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
SRC=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d /tmp/mok_deb_XXXXXX)
trap 'rm -rf "$WORK"' EXIT

VERSION=$(sed -n 's/^project(mok VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")
CHANGELOG=$(cd "$SRC" && dpkg-parsechangelog -S Version)
if [ "$VERSION" != "$CHANGELOG" ]; then
    echo "build_deb.sh: debian/changelog says $CHANGELOG, the project $VERSION" >&2
    exit 1
fi

# The tracked and new files of the tree, without build folders.
mkdir "$WORK/mok-$VERSION"
if git -C "$SRC" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$SRC" && git ls-files -z -c -o --exclude-standard) |
        (cd "$SRC" && xargs -0 tar cf - --no-recursion) | tar xf - -C "$WORK/mok-$VERSION"
else
    (cd "$SRC" && tar cf - --exclude='./build*' --exclude=./.git .) | tar xf - -C "$WORK/mok-$VERSION"
fi

# A cache of compiled objects (ccache) may serve the copy, wherever it lies.
export CCACHE_BASEDIR="$WORK"
(cd "$WORK/mok-$VERSION" && dpkg-buildpackage -b -us -uc -j"$(nproc)")
DEB=$(ls "$WORK"/mok_"$VERSION"_*.deb)
cp "$DEB" "$OUT/"
echo "build_deb.sh: $OUT/$(basename "$DEB")"
# Errors fail the build; warnings and notes are listed.
lintian --fail-on error --info "$OUT/$(basename "$DEB")"
