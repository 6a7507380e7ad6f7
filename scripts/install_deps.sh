#!/bin/sh
# Installs the Debian packages the game, its asset maker, its tests, its
# fuzz targets (clang) and its package (debhelper and the validators) need,
# but only when one of them is missing, so repeated runs cost nothing.
set -e

PACKAGES="cmake make g++ pkg-config googletest libgtest-dev libbenchmark-dev
libsdl1.2-compat-dev libsdl-image1.2-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev
libglu1-mesa-dev libgl1-mesa-dri xvfb xauth xdotool x11-apps imagemagick
fonts-dejavu-core libpng-dev libjpeg-dev libvorbis-dev libogg-dev sox libx11-dev libxcb1-dev gdb
clang libclang-rt-14-dev
dpkg-dev debhelper lintian desktop-file-utils appstream man-db groff-base"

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
$SUDO apt-get install -y -q $missing
