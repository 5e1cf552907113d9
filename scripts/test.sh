#!/usr/bin/env bash
# Builds everything and runs every test (offscreen, against real Firebird database files).
# With --sanitize as the first argument: the sanitizer build in build-sanitize/, its tests under
# AddressSanitizer and UndefinedBehaviorSanitizer (README). Further arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build
if [ "${1:-}" = --sanitize ]; then
  shift
  BUILD=build-sanitize
  ./scripts/setup.sh --sanitize
else
  ./scripts/setup.sh
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@"
