#!/usr/bin/env bash
# Builds Quarvel and runs its main job: the window on the machine's NTFS drives, or on a
# demo NTFS image when the machine has none. Without a display it says so and prints the
# listing of the largest files instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

BUILD=${QUARVEL_BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARVEL_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

sources=("$@")
if [ ${#sources[@]} -eq 0 ] && ! "$BUILD/quarvel-cli" --list-drives 2>/dev/null | grep -q .; then
  demo="${XDG_CACHE_HOME:-$HOME/.cache}/quarvel/demo.img"
  if [ ! -s "$demo" ]; then
    echo "No NTFS drive on this machine: building a demo NTFS image at $demo" >&2
    mkdir -p "$(dirname "$demo")"
    bash tools/make-demo-image.sh "$demo"
  fi
  sources=("$demo")
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$BUILD/quarvel" "${sources[@]}"
fi

echo "No display (DISPLAY is not set): the window cannot open. The largest files instead:" >&2
if [ ${#sources[@]} -eq 0 ]; then
  drive=$("$BUILD/quarvel-cli" --list-drives | head -n 1 | cut -c1-2)
  exec "$BUILD/quarvel-cli" --top 40 "$drive"
fi
exec "$BUILD/quarvel-cli" --top 40 "${sources[0]}"
