#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package needed to build, run and test Velkaro.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-translations-l10n libqt6svg6
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcli11-dev
  clang libclang-rt-14-dev
  mdbtools unicode-data python3
  libchm-dev fp-utils-3.2.2 libxxhash-dev
  # a dictionary on a mount whose reads fail (tests/dictionary)
  fuse3 python3-fusepy
  # the threads velkaro-dict starts, counted (tests/tools/export_with_few_threads.sh)
  strace
  # the benchmarks' peers and their peak memory (bench/compare_export.py: sqlite3's .import)
  sqlite3 time
  fonts-arphic-uming fonts-arphic-ukai fonts-noto-cjk fonts-babelstone-han fonts-hanazono fonts-liberation2
  xvfb xauth x11-utils imagemagick xdotool openbox qt6ct
  libx11-dev libxdamage-dev libxtst-dev libfontconfig-dev
  pulseaudio pulseaudio-utils libpulse-dev sox libsndfile1-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # the Debian package, its checks, and what it recommends (so installing it downloads nothing)
  dpkg-dev fakeroot file lintian appstream desktop-file-utils man-db
  fcitx5-frontend-qt6 xdg-utils
  # the reading box typed into with an input method on (tests/app/input_method_in_program.sh)
  fcitx5 fcitx5-rime rime-data-jyut6ping3 dbus-daemon
  # app/icons/make_icons.sh
  potrace
  # velkaro-dict's workbooks: libxlsxwriter writes xlsx, libzip the ods archive and reads both,
  # expat their XML
  libxlsxwriter-dev libzip-dev libexpat1-dev
  # the spreadsheet test: the round trips through real spreadsheet programs
  libreoffice-calc gnumeric
  # velkaro-dict site: the subset web font; its browser tests
  fonttools python3-fonttools python3-brotli chromium chromium-driver python3-selenium
  # the same flows in Firefox ESR (tests/web/firefox_test.mjs), driven by puppeteer-core from the
  # npm registry
  firefox-esr nodejs
  # the core for WebAssembly (web/wasm): clang 16 for wasm32-wasi, its libc++ and runtime, wasm-opt
  clang-16 lld-16 libc++-16-dev-wasm32 libclang-rt-16-dev-wasm32 wasi-libc binaryen
)
# npm: Debian's nodejs comes without it; a nodejs of another origin brings its own, which
# Debian's npm would conflict with.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
