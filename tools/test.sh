#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, then cross-builds the Windows core.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

BUILD=${QUARVEL_TEST_BUILD:-build-test}
rm -rf "$BUILD"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARVEL_SANITIZE=ON
cmake --build "$BUILD" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
(cd "$BUILD" && ctest --output-on-failure -j"$(nproc)")

# The Windows layer and the core must always build with MinGW-w64.
bash tools/cross-build-windows.sh "$BUILD-windows"
