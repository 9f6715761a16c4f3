#!/usr/bin/env bash
# Cold start of the program, a whole process each: started with sqlite3.c (bench/sqlite-amalgamation.sh) as
# its last file until that file is shown with its visible lines highlighted (`quillomat --screenshot`
# without FILE, which draws the start), beside the start of the bare editor window (the same with an empty
# last file). Prints wall and CPU seconds (user + system) of every run and the medians.
#
#   bench/cold-start.sh [RUNS]        (QUILLOMAT_PROGRAM names another build; default: the release one)
set -euo pipefail
cd "$(dirname "$0")/.."
program="${QUILLOMAT_PROGRAM:-build/release/src/app/quillomat}"
runs="${1:-7}"
sqlite="$(bench/sqlite-amalgamation.sh)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# Each root's last file is set by one run that names it.
prepare() { # ROOT FILE
    mkdir -p "$1/Documents"
    cp "$2" "$1/Documents/$3"
    "$program" --root "$1" --form-factor phone --size 390x760 --screenshot "$work/first.png" \
        "$1/Documents/$3" >/dev/null 2>&1
}
: >"$work/empty.c"
prepare "$work/sqlite" "$sqlite" sqlite3.c
prepare "$work/bare" "$work/empty.c" empty.c

measure() { # ROOT LABEL
    local walls=() cpus=()
    for _ in $(seq "$runs"); do
        /usr/bin/time -f "%e %U %S" -o "$work/time" "$program" --root "$1" --form-factor phone \
            --size 390x760 --screenshot "$work/shot.png" >/dev/null 2>&1
        read -r wall user system <"$work/time"
        walls+=("$wall")
        cpus+=("$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')")
    done
    local wallMedian cpuMedian
    wallMedian="$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
    cpuMedian="$(printf '%s\n' "${cpus[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
    printf '%-28s wall %s s  cpu %s s   (runs: wall %s; cpu %s)\n' "$2" "$wallMedian" "$cpuMedian" \
        "${walls[*]}" "${cpus[*]}"
}
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
measure "$work/sqlite" "sqlite3.c shown, highlighted"
measure "$work/bare" "bare editor window"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
