#!/usr/bin/env bash
# Writes the pictures of the screens (docs/screenshots/*.png) from the screens' tests, at a device-pixel
# ratio of 2. Look at every picture before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset asan >/dev/null
cmake --build --preset asan --target screens_tests resources
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 QUILLOMAT_SCREENSHOT_DIR="$PWD/docs/screenshots" \
    QUILLOMAT_ROOT="$PWD/build/asan/test-root" build/asan/tests/screens_tests "$@"
git status --short docs/screenshots
