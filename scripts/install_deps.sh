#!/bin/sh
# Installs the Debian packages a command needs, but only those missing, so
# repeated runs cost nothing.
#   sh scripts/install_deps.sh play    the game and its asset maker; and,
#                                      without a display, what a scripted
#                                      play under Xvfb needs
#   sh scripts/install_deps.sh check   all of play's, and what the tests,
#                                      the benchmarks, the fuzz targets and
#                                      the package need
set -e

PLAY="cmake make g++ pkg-config
libsdl1.2-compat-dev libsdl-image1.2-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev
libglu1-mesa-dev libgl1-mesa-dri libx11-dev fonts-dejavu-core
libpng-dev libjpeg-dev libvorbis-dev libogg-dev"
# A play without a display runs on Xvfb, is driven by xdotool and
# photographed with ImageMagick.
HEADLESS="xvfb xauth xdotool imagemagick"
# The tests (GoogleTest, the X tools, OCR of screenshots, sox for the
# sounds, gdb for a stalled game's threads), the benchmarks, the fuzz targets
# (clang) and the package (debhelper and the validators).
CHECK="googletest libgtest-dev libgmock-dev libbenchmark-dev libxcb1-dev
xvfb xauth xdotool x11-apps imagemagick tesseract-ocr tesseract-ocr-eng sox gdb
clang libclang-rt-14-dev
build-essential dpkg-dev debhelper lintian desktop-file-utils appstream man-db groff-base"

case "${1:-}" in
play)
    PACKAGES="$PLAY"
    [ -z "${DISPLAY:-}" ] && PACKAGES="$PACKAGES $HEADLESS"
    ;;
check) PACKAGES="$PLAY $CHECK" ;;
*)
    echo "usage: sh scripts/install_deps.sh play|check" >&2
    exit 2
    ;;
esac

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends $missing
