#!/bin/sh
# Back up a folder into a dated archive and keep the last five.

set -eu

usage() {
    echo "usage: $0 FOLDER DESTINATION" >&2
    exit 2
}

function archive_name {
    printf '%s/backup-%s.tar.gz' "$1" "$(date +%Y%m%d)"
}

prune_old() {
    ls -1t "$1"/backup-*.tar.gz 2>/dev/null | tail -n +6 | while read -r old; do
        rm -f -- "$old"
    done
}

[ $# -eq 2 ] || usage
tar -czf "$(archive_name "$2")" -C "$1" .
prune_old "$2"
