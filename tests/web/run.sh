#!/usr/bin/env bash
# The browser tests: headless Chromium driven over the DevTools protocol.
# Installs Debian's chromium and python3-websocket when they are missing, then
# runs every test here (or those named: modules, classes or tests, e.g.
# test_driver or test_game.GameTest.test_open_the_builder_and_pinch_its_camera).
# The game's tests are skipped, saying so, while build/web/ holds no web build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

packages=(chromium python3-websocket)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "web test: installing ${missing[*]}" >&2
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # Another install on this machine may hold apt's lock for a while.
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}" >&2
fi

# Debian's python, which sees Debian's python3-websocket (another python3 may
# come first on the path).
exec /usr/bin/python3 -B "$here/runtests.py" "$@"
