#!/usr/bin/env bash
# Puts the published grammar and theme collections, at pinned versions, into a cache outside the source
# tree, and writes their catalogues (names, aliases, scope names) as plain JSON beside them so that the
# build needs neither Node.js nor the network. Silent when the cache already holds these versions.
#
# The cache is $QUILLOMAT_RESOURCE_CACHE, else $XDG_CACHE_HOME/quillomat, else ~/.cache/quillomat.
set -euo pipefail

grammars_version=1.32.22
themes_version=1.12.12

cache="${QUILLOMAT_RESOURCE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillomat}"
# The catalogue's form is part of the stamp: a cache written by an older form of this script is fetched anew.
catalogue_form=2
stamp="$cache/tm-grammars-$grammars_version+tm-themes-$themes_version+catalogue-$catalogue_form.stamp"
[ -f "$stamp" ] && exit 0

echo "setup: fetching tm-grammars $grammars_version and tm-themes $themes_version into $cache" >&2
work="$(mktemp -d "${TMPDIR:-/tmp}/quillomat-fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
(
    cd "$work"
    npm install --no-save --no-package-lock --ignore-scripts --no-audit --no-fund --loglevel=error \
        "tm-grammars@$grammars_version" "tm-themes@$themes_version" >/dev/null
    # The catalogues are ES modules; turn them into JSON once, here, where Node.js is at hand anyway.
    node --input-type=module -e "
        import { writeFileSync } from 'node:fs';
        const g = await import('$work/node_modules/tm-grammars/index.js');
        const t = await import('$work/node_modules/tm-themes/index.js');
        // Injection grammars are listed apart, with the grammars each one is injected into.
        writeFileSync('node_modules/tm-grammars/catalogue.json', JSON.stringify([...g.grammars, ...g.injections], null, 1));
        writeFileSync('node_modules/tm-themes/catalogue.json', JSON.stringify(t.themes, null, 1));
    "
)
mkdir -p "$cache"
for package in tm-grammars tm-themes; do
    rm -rf "$cache/$package"
    cp -R "$work/node_modules/$package" "$cache/$package"
done
rm -f "$cache"/*.stamp
touch "$stamp"
