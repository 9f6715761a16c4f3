#!/usr/bin/env bash
# Memory of a fully highlighted large file: the maximum resident set size (/usr/bin/time -v) of
# quillomat-cli tokens and symbols on sqlite3.c (the SQLite amalgamation, bench/sqlite-amalgamation.sh),
# beside the same commands on a one-line C file (what loading the grammars costs alone) and beside the
# reference engine (vscode-textmate, bench/tokenizer) holding every line's end state and tokens.
#
#   bench/highlight-memory.sh [BUILD]      BUILD defaults to build/release (scripts/run.sh builds it)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build/release}")"
cli="$build/src/cli/quillomat-cli"
resources="$build/resources"
cache="${QUILLOMAT_RESOURCE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillomat}/tokenizer-reference"
file="$(bench/sqlite-amalgamation.sh)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo 'int one_line;' >"$work/one-line.c"
bytes="$(stat -c %s "$file")"

# Maximum resident set size in kB of the command, its output thrown away.
peak() {
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time.txt" || { cat "$work/time.txt" >&2; return 1; }
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt"
}
row() { # name, kB for one line, kB for sqlite3.c
    awk -v name="$1" -v small="$2" -v large="$3" -v bytes="$bytes" 'BEGIN {
        printf "%-34s %9.1f MB %9.1f MB %7.1f x %11.1f MB %7.1f x\n", name, small / 1024, large / 1024,
               large * 1024 / bytes, (large - small) / 1024, (large - small) * 1024 / bytes }'
}

printf "sqlite3.c: %d bytes, %d lines\n" "$bytes" "$(wc -l <"$file")"
printf "%-34s %12s %12s %9s %14s %9s\n" "process" "one line" "sqlite3.c" "x file" "difference" "x file"
for command in tokens symbols; do
    small="$(peak "$cli" --root "$work/root" --resources "$resources" "$command" "$work/one-line.c")"
    large="$(peak "$cli" --root "$work/root" --resources "$resources" "$command" "$file")"
    row "quillomat-cli $command" "$small" "$large"
done
if [ -d "$cache/node_modules/vscode-textmate" ]; then
    cp bench/tokenizer/reference.mjs "$cache/"
    small="$(peak node "$cache/reference.mjs" "$resources" --hold source.c "$work/one-line.c")"
    large="$(peak node "$cache/reference.mjs" "$resources" --hold source.c "$file")"
    row "reference engine (vscode-textmate)" "$small" "$large"
else
    echo "reference engine not installed: run bench/tokenizer/compare.sh once" >&2
fi
