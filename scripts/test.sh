#!/usr/bin/env bash
# Builds everything and runs every test (offscreen, against real Firebird database files).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
