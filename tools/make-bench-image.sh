#!/bin/bash
# Builds the benchmark NTFS image with N files: make-bench-image.sh N [OUT.img]
#
# OUT defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/quarvel/bench-N.img. The tree (see
# bench_tree.py) is the same for the same N. The image is rebuilt only when it is missing or
# was made by another version of the generator (OUT.version holds the generator's hash).
# Runs as root with ntfs-3g and python3; needs FUSE (/dev/fuse). About 2,000 files a second.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]] && [ "$1" -ge 100 ] ||
  { echo "usage: $(basename "$0") N [OUT.img]   (N >= 100 files)" >&2; exit 2; }
N=$1
OUT=${2:-${XDG_CACHE_HOME:-$HOME/.cache}/quarvel/bench-$N.img}
VERSION=$( (cat "$HERE/make-bench-image.sh" "$HERE/bench_tree.py" "$HERE/fixture-lib.sh"; echo "$N") |
  sha256sum | cut -c1-16)

mkdir -p "$(dirname "$OUT")"
OUT=$(cd "$(dirname "$OUT")" && pwd)/$(basename "$OUT")
exec 9>"$OUT.lock"
flock 9 # one builder per image

if [ -s "$OUT" ] && [ "$(cat "$OUT.version" 2>/dev/null)" = "$VERSION" ]; then
  echo "$OUT is up to date"
  exit 0
fi

# shellcheck source=fixture-lib.sh
source "$HERE/fixture-lib.sh"
fixture_init
rm -f "$OUT.version"

# Room for the MFT (1 KiB a record), the directory indexes and the data (about 8 KiB a file
# on average); the image file stays sparse.
size=$((N * 8192 + 256 * 1024 * 1024))
work_image="$OUT.part"
new_ntfs "$work_image" "$size" "Bench$N" -c 4096
mkdir -p "$FIXTURE_WORK/m"
FIXTURE_MOUNTS+=("$FIXTURE_WORK/m")
ntfs-3g -o streams_interface=windows,big_writes,noatime "$work_image" "$FIXTURE_WORK/m" ||
  die "ntfs-3g could not mount $work_image (is FUSE usable in this environment?)"
echo "building $OUT ($N files)"
start=$(date +%s)
python3 "$HERE/bench_tree.py" "$FIXTURE_WORK/m" "$N" || die "could not fill the image"
umount_ntfs "$FIXTURE_WORK/m"
mv -f "$work_image" "$OUT"
echo "$VERSION" >"$OUT.version"
echo "$OUT built in $(($(date +%s) - start)) s"
