#!/bin/sh
# Cross-compiles the Windows core (the Win32 platform layer, the shell actions and the smoke
# tool quarvel-core-check.exe) with Debian's MinGW-w64 compiler, so the Windows code is
# compile- and link-checked on Linux. Any warning fails the build.
#   tools/cross-build-windows.sh BUILD_DIR
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build_dir=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)

if ! command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
  echo "$0: x86_64-w64-mingw32-g++ not found (Debian package g++-mingw-w64-x86-64)" >&2
  exit 1
fi

generator=
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi

# shellcheck disable=SC2086  # $generator is empty or two words on purpose
cmake -S "$source_dir" -B "$build_dir" $generator \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DQUARVEL_CORE_ONLY=ON \
  -DQUARVEL_TESTS=OFF \
  -DQUARVEL_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="-Werror" \
  -DCMAKE_EXE_LINKER_FLAGS="-static-libgcc -static-libstdc++"
cmake --build "$build_dir" --target quarvel_core quarvel-core-check -j2

exe="$build_dir/quarvel-core-check.exe"
# The program must run on a bare Windows: it may import only the system's own DLLs.
if command -v x86_64-w64-mingw32-objdump >/dev/null 2>&1; then
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  for dll in $imports; do
    case $(echo "$dll" | tr '[:upper:]' '[:lower:]') in
      kernel32.dll | user32.dll | shell32.dll | advapi32.dll | msvcrt.dll | api-ms-win-*) ;;
      *)
        echo "$0: $exe depends on $dll" >&2
        exit 1
        ;;
    esac
  done
fi
echo "built $exe"
