# Shared helpers of the NTFS image builders (sourced by make-fixtures.sh and
# make-demo-image.sh). Images are made with mkntfs and filled through ntfs-3g FUSE mounts;
# every mount is undone by the exit trap, whatever path the script leaves by.

FIXTURE_TOOLS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FIXTURE_WORK=""
FIXTURE_MOUNTS=()

die() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

fixture_cleanup() {
  local m
  for m in "${FIXTURE_MOUNTS[@]}"; do
    if mountpoint -q "$m" 2>/dev/null; then
      umount "$m" 2>/dev/null || fusermount -u "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
    fi
  done
  [ -n "$FIXTURE_WORK" ] && rm -rf "$FIXTURE_WORK"
  return 0
}

# Checks for the tools and for FUSE, and sets up the work directory and the exit trap.
fixture_init() {
  local tool
  [ "$(id -u)" = 0 ] || die "must run as root (ntfs-3g mounts of image files)"
  for tool in mkntfs:ntfs-3g ntfs-3g:ntfs-3g ntfsinfo:ntfs-3g sfdisk:fdisk sgdisk:gdisk \
    setfattr:attr python3:python3 mountpoint:util-linux; do
    command -v "${tool%%:*}" >/dev/null 2>&1 ||
      die "missing ${tool%%:*} (install the Debian package ${tool#*:})"
  done
  [ -c /dev/fuse ] || die "FUSE is not available (/dev/fuse is missing): cannot mount NTFS images with ntfs-3g"
  FIXTURE_WORK=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-images.XXXXXX")
  trap fixture_cleanup EXIT
  trap 'exit 130' INT TERM
}

# new_ntfs IMAGE SIZE LABEL [mkntfs options...]: a fresh NTFS volume in an image file.
new_ntfs() {
  local image=$1 size=$2 label=$3
  shift 3
  rm -f "$image"
  truncate -s "$size" "$image"
  mkntfs -F -q -f -L "$label" "$@" "$image" >/dev/null 2>&1 || die "mkntfs failed on $image"
}

# mount_ntfs IMAGE DIR: mounts through ntfs-3g with Windows-style named streams (file:stream).
mount_ntfs() {
  mkdir -p "$2"
  FIXTURE_MOUNTS+=("$2")
  ntfs-3g -o streams_interface=windows "$1" "$2" ||
    die "ntfs-3g could not mount $1 (is FUSE usable in this environment?)"
}

umount_ntfs() {
  sync
  umount "$1" || fusermount -u "$1" || die "cannot unmount $1"
}

# fragment MOUNTDIR FILE BYTES: writes FILE so that it lands in thousands of one-cluster
# holes: the volume is filled, small files are made and every other one deleted, then FILE
# is written into the holes and the rest is removed again.
fragment() {
  python3 "$FIXTURE_TOOLS_DIR/fixture_fragment.py" "$@" || die "could not fragment $2"
}
