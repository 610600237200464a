#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The layers first: an include that points up fails the run before anything is built.
bash scripts/check-layers.sh
bash scripts/build.sh
cd "${ORBIS_BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)"
