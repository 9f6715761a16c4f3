# Sourced by compare.sh and agreement.sh: the build and resource folders, the reference engine (pinned
# by package.json, installed with npm into the cache on first use), and the Debian packages whose files
# the comparisons read. Expects source_dir and the script's first argument as BUILD in "$1".
build="$(realpath "${1:-build/release}")"
resources="$build/resources"
cache="${QUILLOMAT_RESOURCE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillomat}/tokenizer-reference"
work="$build/tokenizer"
mkdir -p "$cache" "$work"

if ! cmp -s "$source_dir/package.json" "$cache/package.json" || [ ! -d "$cache/node_modules/vscode-textmate" ]; then
    cp "$source_dir/package.json" "$cache/package.json"
    (cd "$cache" && npm install --no-audit --no-fund --loglevel=error >/dev/null)
fi
cp "$source_dir/reference.mjs" "$source_dir/compare-tokens.mjs" "$cache/"

# install_packages PACKAGE...: installs those not installed yet; a failure leaves their files out.
install_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1 ||
        echo "tokenizer: could not install ${missing[*]}; their files are left out" >&2
}

# Debian ships few large Markdown files (and nodejs-doc must not be installed: it displaces a Node.js
# that came from elsewhere); the grammar collection's own README is one, pinned with it.
markdown="$(dirname "$cache")/tm-grammars/README.md"
