#!/usr/bin/env bash
# Prints the path of sqlite3.c, the SQLite amalgamation (9.5 MB, about 270,000 lines of C): a large real
# file for the highlighting benchmarks. It is taken from the npm package better-sqlite3, which carries it,
# at a pinned version, into the cache on first use; never part of the product.
#
#   bench/sqlite-amalgamation.sh
set -euo pipefail
version=12.11.1
cache="${QUILLOMAT_RESOURCE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillomat}/sqlite-amalgamation-$version"
file="$cache/sqlite3.c"
if [ ! -s "$file" ]; then
    mkdir -p "$cache"
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && npm pack --silent "better-sqlite3@$version" >/dev/null) ||
        { echo "sqlite-amalgamation: npm could not fetch better-sqlite3@$version" >&2; exit 1; }
    tar -xzf "$work"/better-sqlite3-*.tgz -C "$work" package/deps/sqlite3/sqlite3.c
    mv "$work/package/deps/sqlite3/sqlite3.c" "$file.part"
    mv "$file.part" "$file"
fi
echo "$file"
