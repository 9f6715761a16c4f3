#!/usr/bin/env bash
# Tokenizing speed and tokens of Quillomat's engine beside the reference TextMate engine (vscode-textmate
# on vscode-oniguruma), on the same real files with the same shipped grammars. A development tool: the
# reference is installed with npm into the cache on first use, never shipped. Build the optimised tree first
# (scripts/run.sh). Writes the token comparison to BUILD/tokenizer/differences.txt.
#
#   bench/tokenizer/compare.sh [BUILD]      BUILD defaults to build/release
#
# Environment: ROUNDS (turns per engine and file, default 3), REPEAT (warm runs per turn, default 5),
# LIMIT (seconds per run, default 600).
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir="$PWD/bench/tokenizer"
source "$source_dir/setup.sh"
install_packages libjs-jquery iso-codes libsqlite3-dev libpython3.11-stdlib

# One line of about 1 MB of minified code, and a 100,000-line file for typing.
if [ -f /usr/share/javascript/jquery/jquery.min.js ] && [ ! -f "$work/jquery-1MB.min.js" ]; then
    line="$(tr -d '\n' </usr/share/javascript/jquery/jquery.min.js)"
    : >"$work/jquery-1MB.min.js"
    while [ "$(stat -c %s "$work/jquery-1MB.min.js")" -lt 1000000 ]; do
        printf '%s;' "$line" >>"$work/jquery-1MB.min.js"
    done
    echo >>"$work/jquery-1MB.min.js"
fi
if [ -f /usr/share/javascript/jquery/jquery.js ] && [ ! -f "$work/jquery-x10.js" ]; then
    for _ in 1 2 3 4 5 6 7 8 9 10; do cat /usr/share/javascript/jquery/jquery.js; done >"$work/jquery-x10.js"
fi

pairs=()
add() { [ -f "$2" ] && pairs+=("$1" "$2") || echo "compare: $2 not found, left out" >&2; }
add source.js /usr/share/javascript/jquery/jquery.js
add source.c /usr/include/sqlite3.h
add source.python /usr/lib/python3.11/_pydecimal.py
add source.json /usr/share/iso-codes/json/iso_639-3.json
add text.html.markdown "$markdown"
add text.html.basic /usr/share/doc/base-passwd/users-and-groups.html
add source.js "$work/jquery-1MB.min.js"

# One file at a time, each engine with a time limit: the reference engine can take many minutes on the
# minified line. The machine's speed drifts by half and more over minutes, so the two engines take turns,
# ROUNDS times each, and each keeps its fastest round.
repeat="${REPEAT:-5}"
rounds="${ROUNDS:-3}"
limit="${LIMIT:-600}"
fastest() { sort -t $'\t' -k5,5g | head -n 1; }
: >"$work/ours.tsv"
: >"$work/reference.tsv"
for ((i = 0; i < ${#pairs[@]}; i += 2)); do
    name="$(basename "${pairs[i + 1]}")"
    : >"$work/ours-rounds.tsv"
    : >"$work/reference-rounds.tsv"
    for ((round = 0; round < rounds; round++)); do
        timeout "$limit" "$build/bench/tokenize_files" --repeat "$repeat" "${pairs[i]}" "${pairs[i + 1]}" \
            >>"$work/ours-rounds.tsv" || printf '%s\t-\t-\tover %ss\t-\t-\t-\n' "$name" "$limit" >>"$work/ours-rounds.tsv"
        timeout "$limit" node "$cache/reference.mjs" "$resources" --repeat "$repeat" "${pairs[i]}" "${pairs[i + 1]}" \
            >>"$work/reference-rounds.tsv" ||
            printf '%s\t-\t-\tover %ss\t-\t-\t-\n' "$name" "$limit" >>"$work/reference-rounds.tsv"
        # A file one engine cannot finish in time is not run again.
        grep -q "over ${limit}s" "$work/ours-rounds.tsv" "$work/reference-rounds.tsv" && break
    done
    fastest <"$work/ours-rounds.tsv" >>"$work/ours.tsv"
    fastest <"$work/reference-rounds.tsv" >>"$work/reference.tsv"
done

echo "file	lines	bytes	| ours: cold ms	warm ms	lines/s	MB/s	| reference: cold ms	warm ms	lines/s	MB/s	| speed-up"
paste "$work/ours.tsv" "$work/reference.tsv" | awk -F'\t' -v OFS='\t' \
    '{ ratio = ($5 + 0 > 0 && $12 + 0 > 0) ? sprintf("%.2fx", $12 / $5) : "-";
       printf "%s\t%s\t%s\t| %s\t%s\t%s\t%s\t| %s\t%s\t%s\t%s\t| %s\n", $1, $2, $3, $4, $5, $6, $7, $11, $12, $13, $14, ratio }'
[ -f "$work/jquery-x10.js" ] && "$build/bench/tokenize_files" --type source.js "$work/jquery-x10.js"

: >"$work/differences.txt"
for ((i = 0; i < ${#pairs[@]}; i += 2)); do
    scope="${pairs[i]}" file="${pairs[i + 1]}"
    timeout "$limit" "$build/src/cli/quillomat-cli" --root "$work/root" --resources "$resources" tokens "$file" \
        --scope "$scope" >"$work/ours-tokens.tsv" || true
    timeout "$limit" node "$cache/reference.mjs" "$resources" --dump "$scope" "$file" >"$work/reference-tokens.tsv" ||
        { echo "== $(basename "$file") ($scope)"; echo "reference over ${limit}s, not compared"; } >>"$work/differences.txt"
    [ -s "$work/reference-tokens.tsv" ] || continue
    {
        echo "== $(basename "$file") ($scope)"
        node "$cache/compare-tokens.mjs" "$work/ours-tokens.tsv" "$work/reference-tokens.tsv" 5
    } >>"$work/differences.txt"
done
grep '^==\|lines differ' "$work/differences.txt" | paste - -
