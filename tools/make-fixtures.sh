#!/bin/bash
# Builds the NTFS test images into OUTDIR (default: build/fixtures). Runs as root on Debian 12
# with the packages ntfs-3g, fdisk, gdisk, attr and python3; needs FUSE (/dev/fuse).
#
#   basic.img    1024-byte records: nested directories, hard links, named streams, sparse,
#                compressed and fragmented files, attribute lists, deleted files, awkward
#                names, and a name that crosses the end of the record's first sector
#   mbr.img      whole disk, MBR: an NTFS partition (2) after an unformatted FAT one (1)
#   gpt2.img     whole disk, GPT: two NTFS partitions (1 and 3) and a Linux one (2)
#   rec4096.img  4096-byte records: basic content converted by ntfs_rec4096.py
#   bigdir.img   30,000 files in one directory; a fragmented file and a directory whose
#                $FILE_NAME ntfs-3g moved into an extension record
#
# Idempotent: nothing is done when OUTDIR holds the images of this very script version.
set -euo pipefail

OUT=${1:-build/fixtures}
HERE=$(cd "$(dirname "$0")" && pwd)
IMAGES=(basic.img mbr.img gpt2.img rec4096.img bigdir.img)
VERSION=$(cat "$HERE/make-fixtures.sh" "$HERE/fixture-lib.sh" "$HERE/fixture_fragment.py" \
  "$HERE/ntfs_rec4096.py" | sha256sum | cut -c1-16)

mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
exec 9>"$OUT/.lock"
flock 9  # one builder at a time per directory

# The small sibling of the benchmark images, for the end-to-end comparison that proves the
# faster scanning code still gives the same results (it keeps its own up-to-date check).
"$HERE/make-bench-image.sh" 2000 "$OUT/bench-2000.img"

up_to_date() {
  [ "$(cat "$OUT/.built-by" 2>/dev/null)" = "$VERSION" ] || return 1
  local image
  for image in "${IMAGES[@]}"; do [ -s "$OUT/$image" ] || return 1; done
}
if up_to_date; then
  echo "NTFS test images in $OUT are up to date"
  exit 0
fi

# shellcheck source=fixture-lib.sh
source "$HERE/fixture-lib.sh"
fixture_init
W=$FIXTURE_WORK
rm -f "$OUT/.built-by"

# Fills a mounted volume with the content of basic.img (also used for rec4096.img).
fill_basic() {
  local m=$1
  mkdir -p "$m/Documents/Reports/2023/Q4" "$m/Documents/Letters" "$m/Media/Photos/Summer"
  echo "quarterly report" >"$m/Documents/Reports/2023/Q4/report.txt"
  head -c 300000 /dev/urandom >"$m/Documents/Reports/2023/Q4/data.bin"
  echo "dear sir" >"$m/Documents/Letters/letter.txt"
  head -c 1500000 /dev/urandom >"$m/Media/Photos/Summer/beach.jpg"
  # Hard links: one file, three names in three directories.
  echo "linked content" >"$m/Documents/linked.txt"
  ln "$m/Documents/linked.txt" "$m/Documents/Letters/linked-copy.txt"
  ln "$m/Documents/linked.txt" "$m/Media/linked-too.txt"
  # Named streams.
  echo "main data" >"$m/Documents/streams.txt"
  echo "a small stream" >"$m/Documents/streams.txt:small"
  head -c 200000 /dev/urandom >"$m/Documents/streams.txt:large"
  # Sparse files: a hole before data, and data with a hole after it.
  truncate -s 20M "$m/Media/sparse-empty.bin"
  dd if=/dev/urandom of="$m/Media/sparse-tail.bin" bs=4096 count=4 seek=2048 status=none
  # Compressed directory: files made in it inherit the compressed attribute.
  mkdir "$m/Compressed"
  setfattr -n system.ntfs_attrib_be -v 0x00000810 "$m/Compressed"
  yes "compressible line of text" | head -c 2000000 >"$m/Compressed/text.txt" || true
  head -c 100000 /dev/urandom >"$m/Compressed/random.bin"
  # A file with an attribute list: many long-named hard links overflow its record.
  mkdir "$m/Links"
  echo "many names" >"$m/Links/target.txt"
  local i
  for i in $(seq -w 1 40); do
    ln "$m/Links/target.txt" "$m/Links/hard link number $i with a long name to fill the record.txt"
  done
  # Awkward names.
  mkdir "$m/Names"
  for name in "name with spaces.txt" "a&b.txt" "quote\"d'.txt" "semi;colon.txt" \
    '$(echo hi).txt' "Привет мир.txt" "日本語のファイル.txt" "tab	and
newline.txt"; do
    echo "$name" >"$m/Names/$name"
  done
  # A name of 200 characters: its $FILE_NAME runs across byte 510 of the record.
  echo "long" >"$m/Names/$(printf 'L%.0s' $(seq 1 196)).txt"
  # Deleted files leave records that are not in use.
  mkdir "$m/Deleted"
  for i in $(seq 1 20); do echo "gone $i" >"$m/Deleted/gone$i.txt"; done
  rm -f "$m/Deleted"/gone*.txt
  # Heavily fragmented files (the largest one also gets an attribute list).
  mkdir "$m/Fragmented"
  fragment "$m" "$m/Fragmented/fragmented.bin" $((3 * 1024 * 1024))
  fragment "$m" "$m/Fragmented/fragmented-small.bin" $((256 * 1024))
}

build_basic() {
  echo "basic.img"
  new_ntfs "$W/basic.img" 64M Basic -c 4096
  mount_ntfs "$W/basic.img" "$W/m"
  fill_basic "$W/m"
  umount_ntfs "$W/m"
}

build_mbr() {
  echo "mbr.img"
  new_ntfs "$W/part.img" 48M MbrPart -c 4096 -p 34816 -H 255 -S 63
  mount_ntfs "$W/part.img" "$W/m"
  mkdir -p "$W/m/dir"
  echo "inside an MBR partition" >"$W/m/dir/hello.txt"
  head -c 100000 /dev/urandom >"$W/m/blob.bin"
  umount_ntfs "$W/m"
  rm -f "$W/mbr.img"
  truncate -s 68M "$W/mbr.img"
  printf 'label: dos\nstart=2048, size=32768, type=c\nstart=34816, size=98304, type=7\n' |
    sfdisk -q "$W/mbr.img" >/dev/null
  dd if="$W/part.img" of="$W/mbr.img" bs=512 seek=34816 conv=notrunc,sparse status=none
  rm -f "$W/part.img"
}

build_gpt() {
  echo "gpt2.img"
  rm -f "$W/gpt2.img"
  truncate -s 84M "$W/gpt2.img"
  sgdisk -n 1:2048:+32M -t 1:0700 -c 1:first -n 2:0:+8M -t 2:8300 -c 2:linux \
    -n 3:0:+32M -t 3:0700 -c 3:second "$W/gpt2.img" >/dev/null
  local n start
  for n in 1 3; do
    start=$(sgdisk -i "$n" "$W/gpt2.img" | sed -n 's/^First sector: \([0-9]*\).*/\1/p')
    new_ntfs "$W/part.img" 32M "GptPart$n" -c 4096 -p "$start" -H 255 -S 63
    mount_ntfs "$W/part.img" "$W/m"
    mkdir -p "$W/m/part$n"
    echo "partition $n" >"$W/m/part$n/which.txt"
    head -c $((n * 50000)) /dev/urandom >"$W/m/part$n/data.bin"
    umount_ntfs "$W/m"
    dd if="$W/part.img" of="$W/gpt2.img" bs=512 seek="$start" conv=notrunc,sparse status=none
  done
  rm -f "$W/part.img"
}

build_rec4096() {
  echo "rec4096.img"
  new_ntfs "$W/rec.img" 64M Rec4096 -c 4096
  mount_ntfs "$W/rec.img" "$W/m"
  fill_basic "$W/m"
  umount_ntfs "$W/m"
  python3 "$HERE/ntfs_rec4096.py" "$W/rec.img" || die "could not convert to 4096-byte records"
  mv "$W/rec.img" "$W/rec4096.img"
}

build_bigdir() {
  echo "bigdir.img"
  new_ntfs "$W/bigdir.img" 160M BigDir -c 4096
  mount_ntfs "$W/bigdir.img" "$W/m"
  mkdir "$W/m/many"
  (cd "$W/m/many" && seq -f 'file%05g.txt' 1 30000 | xargs touch)
  # A directory with many named streams: ntfs-3g makes room in its record by moving
  # the $FILE_NAME out to an extension record.
  mkdir "$W/m/streamdir"
  local i
  for i in $(seq 1 30); do
    head -c 3000 /dev/urandom >"$W/m/streamdir:stream with a rather long name number $i"
  done
  echo "inside" >"$W/m/streamdir/inner.txt"
  # A heavily fragmented file: its run list overflows the record and the $FILE_NAME moves
  # out as well.
  mkdir "$W/m/frag"
  fragment "$W/m" "$W/m/frag/fragmented.bin" $((4 * 1024 * 1024))
  umount_ntfs "$W/m"
}

build_basic
build_mbr
build_gpt
build_rec4096
build_bigdir

for image in "${IMAGES[@]}"; do mv -f "$W/$image" "$OUT/$image"; done
echo "$VERSION" >"$OUT/.built-by"
echo "NTFS test images written to $OUT"
