#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, then configures and
# builds into build/. Quiet and quick when everything is already in place.
# With --sanitize it configures and builds the sanitizer build in build-sanitize/ instead (README).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build
CONFIGURE=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = --sanitize ]; then
  BUILD=build-sanitize
  CONFIGURE=(-DCMAKE_BUILD_TYPE=Debug -DCORVEX_SANITIZE=ON)
fi

PACKAGES=(
  cmake ninja-build ccache g++ pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  libqt6sql6-ibase libqt6sql6-odbc libqt6sql6-mysql
  mariadb-server-core mariadb-client-core
  firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev
  tdsodbc unixodbc-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk xvfb xauth x11-utils poppler-utils qt6-translations-l10n
  libzint-dev zbar-tools
  libxlsxwriter-dev libminizip-dev libfreexl-dev python3-xlwt
  cups-client
)

# One query for every package: a machine that has them all is ready in a blink.
declare -A status=()
while read -r name state; do
  status[$name]=$state
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ "${status[$p]:-}" = installed ] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ ! -f "$BUILD/build.ninja" ]; then
  echo "Configuring the build in $BUILD/ ..."
  cmake -S . -B "$BUILD" -G Ninja "${CONFIGURE[@]}" >/dev/null
fi
# A build with work to do says so, with the place of its log, as soon as it compiles; in a
# terminal it counts its steps on one line, elsewhere (a CI log, a pipe) it prints the step it has
# reached at least once a minute, so a first build of a quarter of an hour is not mistaken for a
# hang. A build with nothing to do stays silent.
announce() {
  local announced=0 line="" part step="" got last=$SECONDS
  while :; do
    # A line, or after five quiet seconds the part of one read so far: a long compile or link
    # still gets its minute's report.
    got=0
    IFS= read -r -t 5 part || got=$?
    line+=$part
    if ((got <= 128)); then
      ((got != 0)) && [ -z "$line" ] && break
      case "$line" in
      *"Building CXX"* | *"Linking CXX"* | *"Automatic MOC"*)
        step="${line%%]*}]"
        if [ "$announced" = 0 ]; then
          echo "Building Corvex in $BUILD/ (log: $BUILD/build.log) ..."
          announced=1
          last=$SECONDS
        fi
        if [ -t 1 ]; then printf '\r  step %s ' "$step"; fi
        ;;
      esac
      line=""
    fi
    if [ "$announced" = 1 ] && [ ! -t 1 ] && ((SECONDS - last >= 30)); then
      echo "  step $step"
      last=$SECONDS
    fi
  done
  if [ "$announced" = 1 ] && [ -t 1 ]; then echo; fi
}
set +e
NINJA_STATUS='[%f/%t] ' cmake --build "$BUILD" -- -j"${CORVEX_JOBS:-$(nproc)}" 2>&1 | tee "$BUILD/build.log" | announce
result=${PIPESTATUS[0]}
set -e
if [ "$result" -ne 0 ]; then
  cat "$BUILD/build.log"
  exit 1
fi
grep -E 'warning:' "$BUILD/build.log" || true
