#!/bin/bash
# Builds a demo NTFS volume with a realistic tree of a few thousand files, for trying the
# program on a machine without an NTFS drive:
#   tools/make-demo-image.sh demo.img && quarvel-cli demo.img
# Runs as root with ntfs-3g, attr and python3 installed; needs FUSE (/dev/fuse).
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 OUT.img" >&2; exit 2; }
OUT=$1
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=fixture-lib.sh
source "$HERE/fixture-lib.sh"
fixture_init
W=$FIXTURE_WORK

new_ntfs "$W/demo.img" 384M Demo -c 4096
mount_ntfs "$W/demo.img" "$W/m"
M=$W/m
mkdir -p "$M/Users/Alice/Documents" "$M/Users/Alice/Pictures" "$M/Users/Alice/Videos" \
  "$M/Users/Alice/Music" "$M/Program Files" "$M/Archive"
setfattr -n system.ntfs_attrib_be -v 0x00000810 "$M/Archive"

python3 - "$M" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(42)
words = ["report", "budget", "notes", "invoice", "letter", "plan", "draft", "summary",
         "holiday", "family", "project", "meeting", "Отчёт", "写真", "backup", "final"]

def write(path, size, real=True):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        if real:
            f.write(rnd.randbytes(min(size, 64 * 1024)) * (size // (64 * 1024)) +
                    rnd.randbytes(size % (64 * 1024)))
        else:
            f.truncate(size)  # sparse: the size shows, no clusters are used

docs = os.path.join(root, "Users/Alice/Documents")
for year in range(2015, 2025):
    for i in range(120):
        ext = rnd.choice([".docx", ".xlsx", ".pdf", ".txt"])
        name = "%s %s %d%s" % (rnd.choice(words), year, i, ext)
        write(os.path.join(docs, str(year), name), int(rnd.paretovariate(1.2) * 4000))
pics = os.path.join(root, "Users/Alice/Pictures")
for album in range(25):
    for i in range(40):
        write(os.path.join(pics, "Album %02d" % album, "IMG_%04d.jpg" % (album * 40 + i)),
              rnd.randint(20000, 60000))
vids = os.path.join(root, "Users/Alice/Videos")
for i, size in enumerate([3_900_000_000, 1_500_000_000, 700_000_000, 250_000_000]):
    write(os.path.join(vids, "Movie %d.mkv" % (i + 1)), size, real=False)
write(os.path.join(vids, "clip.mp4"), 12_000_000)
music = os.path.join(root, "Users/Alice/Music")
for a in range(12):
    for t in range(10):
        write(os.path.join(music, "Artist %d" % a, "Track %02d.mp3" % t), rnd.randint(100000, 400000))
prog = os.path.join(root, "Program Files")
for app in ["Editor", "Browser", "Player", "Office Suite", "Tools"]:
    for i in range(60):
        write(os.path.join(prog, app, "lib%03d.dll" % i), rnd.randint(2000, 300000))
    write(os.path.join(prog, app, app.replace(" ", "") + ".exe"), rnd.randint(500000, 3000000))
arch = os.path.join(root, "Archive")
for i in range(50):
    with open(os.path.join(arch, "log%02d.txt" % i), "w") as f:
        f.write(("line %d of a compressible log file\n" % i) * 3000)
PY
mkdir -p "$M/Users/Alice/Downloads"
fragment "$M" "$M/Users/Alice/Downloads/installer.iso" $((16 * 1024 * 1024))
fragment "$M" "$M/Users/Alice/Downloads/dataset.csv" $((6 * 1024 * 1024))
umount_ntfs "$M"
mv -f "$W/demo.img" "$OUT"
echo "demo volume written to $OUT"
