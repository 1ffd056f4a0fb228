#!/bin/sh
# Takes the online pages' pictures at the two screen shapes the docs keep, under Xvfb, against
# a real tidewold-server: every script in this folder, into docs/screens/NAME-WxH.png.
#   tests/online-play/screens/shoot.sh [BUILD_DIR]   (build/test by default)
set -e
# The X libraries keep a few allocations to the end, which are no leak of ours.
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$root/build/test}" && pwd)
for size in 1920x1080 2340x1080; do
  for script in "$root"/tests/online-play/screens/*.txt; do
    out=$(mktemp -d)
    (cd "$out" && TIDEWOLD_SERVER="$build/apps/tidewold-server" SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 \
      xvfb-run -a -s "-screen 0 ${size}x24" node "$root/tests/online-play/run.mjs" "$build/apps/tidewold" \
      "$script" --size "$size" --seed 7)
    for f in "$out"/*.png; do
      cp "$f" "$root/docs/screens/$(basename "$f" .png)-$size.png"
    done
    rm -rf "$out"
  done
done
