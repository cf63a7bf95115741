#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages needed to build, run and test Velkaro.
set -euo pipefail

# ./setup.sh: every package the tests use (the README's test command).
# ./setup.sh --run: only what building and running the program and velkaro-dict, and making the
# Debian package, need.
case "${1:-}" in
  "") run_only=false ;;
  --run) run_only=true ;;
  *) echo "usage: $0 [--run]" >&2; exit 2 ;;
esac

run_packages=(
  build-essential cmake ninja-build pkg-config python3
  qt6-base-dev qt6-translations-l10n libqt6svg6 libcli11-dev
  unicode-data libchm-dev fp-utils-3.2.2 libxxhash-dev libfontconfig-dev
  fonts-arphic-uming fonts-arphic-ukai fonts-noto-cjk fonts-babelstone-han fonts-hanazono fonts-liberation2
  libpulse-dev libsndfile1-dev xdg-utils fcitx5-frontend-qt6
  # velkaro-dict's workbooks: libxlsxwriter writes xlsx, libzip the ods archive and reads both,
  # expat their XML
  libxlsxwriter-dev libzip-dev libexpat1-dev
  # velkaro-dict site: the subset web font
  fonttools python3-fonttools python3-brotli
  # the core for WebAssembly (web/wasm), built into velkaro-dict: clang 16 for wasm32-wasi, its
  # libc++ and runtime, wasm-opt
  clang-16 lld-16 libc++-16-dev-wasm32 libclang-rt-16-dev-wasm32 wasi-libc binaryen
  # the Debian package (cpack, dpkg-shlibdeps)
  dpkg-dev fakeroot file
)
test_packages=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  mdbtools
  # a dictionary on a mount whose reads fail (tests/dictionary)
  fuse3 python3-fusepy
  # the threads velkaro-dict starts, counted (tests/cli/export_with_few_threads.sh)
  strace
  # the benchmarks' peers and their peak memory (bench/compare_export.py: sqlite3's .import)
  sqlite3 time
  xvfb xauth x11-utils imagemagick xdotool openbox qt6ct
  libx11-dev libxdamage-dev libxtst-dev
  pulseaudio pulseaudio-utils sox
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # the Debian package's checks, and what it recommends (so installing it downloads nothing)
  lintian appstream desktop-file-utils man-db
  # the reading box typed into with an input method on (tests/app/input_method_in_program.sh)
  fcitx5 fcitx5-rime rime-data-jyut6ping3 dbus-daemon
  # app/icons/make_icons.sh
  potrace
  # the spreadsheet test: the round trips through real spreadsheet programs
  libreoffice-calc gnumeric
  # the web edition's browser tests
  chromium chromium-driver python3-selenium
  # the same flows in Firefox ESR (tests/web/firefox_test.mjs), driven by puppeteer-core from the
  # npm registry
  firefox-esr nodejs
  # the web edition and the reader's own file in WebKitGTK too (tests/web): WebKitWebDriver and the
  # MiniBrowser it drives
  webkit2gtk-driver libwebkit2gtk-4.1-0
)
packages=("${run_packages[@]}")
if ! $run_only; then
  packages+=("${test_packages[@]}")
  # npm: Debian's nodejs comes without it; a nodejs of another origin brings its own, which
  # Debian's npm would conflict with.
  command -v npm >/dev/null || packages+=(npm)
fi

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
