#!/usr/bin/env bash
# Installs what is missing, builds and starts the program. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${ORBIS_BUILD_DIR:-build}/bin/OrbisViewer" "$@"
