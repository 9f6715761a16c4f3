#!/usr/bin/env bash
# Writes the editor view's expected pictures (tests/editorview/pictures/*.png) anew from the current
# program, after an intended change of the drawing. Look at every picture before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset asan >/dev/null
cmake --build --preset asan --target editorview_tests quillomat resources
QUILLOMAT_REGENERATE_PICTURES=1 ctest --preset asan -R 'Pictures/KRScreenshotTests' --output-on-failure
git status --short tests/editorview/pictures
