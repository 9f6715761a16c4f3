#!/usr/bin/env bash
# Installs every Debian package the project needs, then fetches the grammar and theme collections
# (fetch-resources.sh). Idempotent and silent when everything is present;
# works as root or through sudo.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libplist-dev nlohmann-json3-dev libonig-dev libicu-dev libsqlite3-dev
    libminizip-dev zlib1g-dev libmarkdown2-dev
    qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-qpa-plugins qt6-webengine-dev qt6-webengine-dev-tools
    libqscintilla2-qt6-dev
    fonts-dejavu-core fonts-inconsolata fonts-monofur fonts-liberation2 fonts-go fonts-noto-mono
    xvfb xauth xdotool time
)

# Node.js and npm fetch the grammar and theme collections; a machine that has them from elsewhere keeps them.
if ! command -v npm >/dev/null 2>&1; then
    packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$p")
    fi
done
fetch="$(dirname "$0")/fetch-resources.sh"
if [ ${#missing[@]} -eq 0 ]; then
    exec "$fetch"
fi

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "setup: need root or sudo to install: ${missing[*]}" >&2
    exit 1
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
"$fetch"
