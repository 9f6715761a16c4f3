#!/usr/bin/env bash
# Set up, build optimised and run the main program. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/src/cli/quillomat-cli "$@"
