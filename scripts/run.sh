#!/usr/bin/env bash
# Set up, build optimised and run the editor. Extra arguments go to the program: a FILE to open (without
# one it opens the getting-started document), --theme NAME, --form-factor phone|tablet, --root DIR.
# Without a display the program serves its window over VNC on 127.0.0.1 only and prints the port.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quillomat quillomat-cli resources
exec build/release/src/app/quillomat "$@"
