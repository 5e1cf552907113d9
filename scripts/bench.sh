#!/usr/bin/env bash
# Sets up, builds and runs the benchmarks: for every case the project's time, the time of plain
# SQL doing the same database work on the same data in the same run, and their ratio.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=FindClient).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
exec ./build/corvex-bench "$@"
