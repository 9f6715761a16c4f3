#!/usr/bin/env bash
# Writes the pictures of the screens (docs/screenshots/*.png) from the screens' tests, and the program's own
# pictures of a start (docs/screenshots/app-*.png: the file list and the editor on a phone and a tablet), at
# a device-pixel ratio of 2. Look at every picture before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset asan >/dev/null
cmake --build --preset asan --target screens_tests quillomat resources
# The program's pictures are taken even when a test fails here (some touch tests do not hold at a scale
# factor of 2); the failure is reported at the end.
status=0
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 QUILLOMAT_SCREENSHOT_DIR="$PWD/docs/screenshots" \
    QUILLOMAT_ROOT="$PWD/build/asan/test-root" build/asan/tests/screens_tests "$@" || status=$?

# A documents folder of a few real files, dated a day apart so the pictures stay the same.
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
docs="$root/Documents"
mkdir -p "$docs/Notes" "$docs/Projects" "$docs/Website"
cp resources/GettingStarted.quillomat README.md "$docs/"
cp src/app/main.cpp src/screens/KRNavigationStack.h "$docs/"
cp scripts/run.sh "$docs/build.sh"
day=1
for item in "$docs"/*; do
    touch -d "2026-03-0$day 09:00" "$item"
    day=$((day % 9 + 1))
done
shot() { # NAME ARGUMENTS...
    local name="$1"
    shift
    QT_QPA_PLATFORM=offscreen build/asan/src/app/quillomat --root "$root" --scale 2 \
        --screenshot "docs/screenshots/$name.png" "$@" >/dev/null 2>&1
}
shot app-phone-files --form-factor phone --size 390x760
shot app-phone-editor --form-factor phone --size 390x760 "$docs/main.cpp"
# Without a file the start reopens the last one, beside the list on a tablet.
shot app-tablet --form-factor tablet --size 1024x768
shot app-tablet-dark --form-factor tablet --size 1024x768 --theme "One Dark Pro"
git status --short docs/screenshots
if [ "$status" -ne 0 ]; then
    echo "screenshots: screens_tests failed (status $status); the pictures of the tests that passed were written" >&2
fi
exit "$status"
