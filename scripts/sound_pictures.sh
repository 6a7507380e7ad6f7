#!/bin/sh
# Draws a spectrogram of every sound the asset maker made (0 to 8 kHz, both
# channels mixed) into BUILD/sound_pictures, and prints each sound's peak,
# RMS level and DC offset, so the sounds can be looked at where they cannot
# be heard.
set -e
BUILD=${1:-build}
DATA="$BUILD/mok_datos"
OUT="$BUILD/sound_pictures"
if [ ! -f "$DATA/musica.ogg" ]; then
    echo "sound_pictures.sh: no sounds in $DATA; build first (make build)" >&2
    exit 1
fi
mkdir -p "$OUT"
for file in "$DATA"/*.ogg; do
    name=$(basename "$file" .ogg)
    sox "$file" -n remix 1,2 rate 16k spectrogram -x 1200 -y 400 -z 80 -t "$name" \
        -o "$OUT/$name.png"
    printf '%s:' "$name"
    sox "$file" -n stats 2>&1 | awk '/^(Pk lev dB|RMS lev dB|DC offset)/ { printf "  %s %s", $1 " " $2, $(NF-2) }'
    echo
done
echo "sound_pictures.sh: spectrograms in $OUT"
