#!/usr/bin/env bash
# How far Quillomat's tokens agree with the reference TextMate engine (vscode-textmate on
# vscode-oniguruma) on real files of many languages with the shipped grammars: per file, the share of
# UTF-16 units whose scope path is the same. A development tool, like compare.sh; build the optimised
# tree first (scripts/run.sh). Writes each file's differing lines to BUILD/tokenizer/agreement/FILE.txt.
#
#   bench/tokenizer/agreement.sh [BUILD]      BUILD defaults to build/release
#
# Environment: LIMIT (seconds per engine and file, default 300), EXAMPLES (differing lines written per
# file, default 20).
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir="$PWD/bench/tokenizer"
source "$source_dir/setup.sh"
install_packages libjs-jquery iso-codes libsqlite3-dev libpython3.11-stdlib libstdc++-12-dev base-passwd \
    golang-github-pkg-errors-dev python3-yaml libphp-phpmailer git perl-modules-5.36 libc-bin \
    fontconfig-config libpython3.11-dev
limit="${LIMIT:-300}"
examples="${EXAMPLES:-20}"
samples="$PWD/tests/cli/symbols"

# SCOPE FILE pairs: files that Debian's packages install, our own samples where Debian ships none.
pairs=(
    text.html.markdown "$markdown"
    text.html.basic /usr/share/doc/base-passwd/users-and-groups.html
    source.cpp /usr/include/c++/12/bits/stl_vector.h
    source.go /usr/share/gocode/src/github.com/pkg/errors/stack.go
    source.swift "$samples/sample.swift"
    source.yaml /usr/share/doc/python3-yaml/examples/pygments-lexer/example.yaml
    source.php /usr/share/php/libphp-phpmailer/src/SMTP.php
    text.html.vue "$source_dir/samples/sample.vue"
    source.js /usr/share/javascript/jquery/jquery.js
    source.c /usr/include/sqlite3.h
    source.python /usr/lib/python3.11/_pydecimal.py
    source.json /usr/share/iso-codes/json/iso_639-3.json
    source.css /usr/share/gitweb/static/gitweb.css
    source.perl /usr/share/perl/5.36.0/warnings.pm
    source.shell /usr/bin/ldd
    text.xml /etc/fonts/fonts.conf
    source.makefile /usr/lib/python3.11/config-3.11-x86_64-linux-gnu/Makefile
    source.ruby "$samples/sample.rb"
    source.rust "$samples/sample.rs"
    source.java "$samples/sample.java"
    source.ts "$samples/sample.ts"
)

mkdir -p "$work/agreement"
printf 'file\tscope\tlines\tunits\tsame\tagreement %%\n'
for ((i = 0; i < ${#pairs[@]}; i += 2)); do
    scope="${pairs[i]}" file="${pairs[i + 1]}"
    name="$(basename "$file")"
    if [ ! -f "$file" ]; then
        printf '%s\t%s\t-\t-\t-\tfile not found\n' "$name" "$scope"
        continue
    fi
    ours="$work/agreement/$name.ours.tsv" reference="$work/agreement/$name.reference.tsv"
    timeout "$limit" "$build/src/cli/quillomat-cli" --root "$work/root" --resources "$resources" tokens "$file" \
        --scope "$scope" >"$ours" || { printf '%s\t%s\t-\t-\t-\tours failed\n' "$name" "$scope"; continue; }
    timeout "$limit" node "$cache/reference.mjs" "$resources" --dump "$scope" "$file" >"$reference" ||
        { printf '%s\t%s\t-\t-\t-\treference failed\n' "$name" "$scope"; continue; }
    node "$cache/compare-tokens.mjs" "$ours" "$reference" "$examples" >"$work/agreement/$name.txt"
    IFS=$'\t' read -r units same percent < <(node "$cache/compare-tokens.mjs" --agreement "$ours" "$reference")
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$scope" "$(wc -l <"$file")" "$units" "$same" "$percent"
done
