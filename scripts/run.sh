#!/usr/bin/env bash
# Builds the program, creates the installation database data/jxlib in the program folder when
# it is missing, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

home="${CORVEX_HOME:-$PWD/build}"
if [ ! -f "$home/data/jxlib" ]; then
  echo "Creating the database $home/data/jxlib ..."
  mkdir -p "$home/data"
  ./build/corvex-initdb "$home/data/jxlib"
fi
exec ./build/corvex "$@"
