#!/usr/bin/env bash
# Installs what Vesk needs to build, run and test (Debian packages), then configures and builds.
# Usage: scripts/setup.sh [--build-dir DIR] [--sanitize] [--werror] [--no-build]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$here/build"
cmake_args=()
do_build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir=$2; shift 2 ;;
    --sanitize) cmake_args+=(-DVESK_SANITIZE=ON -DVESK_BUILD_APP=ON -DVESK_BUILD_BENCH=OFF); shift ;;
    --werror) cmake_args+=(-DVESK_WERROR=ON); shift ;;
    --no-build) do_build=0; shift ;;
    *) echo "setup.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

packages=(
  # toolchain and tests
  g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  # window system, sound devices, decoders, HRTF data
  libwxgtk3.2-dev libgtk-3-dev libcairo2-dev wx-common portaudio19-dev libpulse-dev libmpg123-dev libmysofa-dev libmysofa1
  libsndfile1-dev libsoxr-dev
  # Japanese text; Liberation Sans stands in for the "Arial" the painted views ask for
  fonts-ipafont-gothic fonts-liberation2
  # the catalogs of the interface languages (msgfmt at build time)
  gettext
  # display and audio for tests, fixtures made at test time
  xvfb xauth xdotool pulseaudio pulseaudio-utils libasound2-plugins sox ffmpeg mpg123
  # SOFA fixtures written from text at test time (ncgen)
  netcdf-bin
  # the window manager the GUI tests run under, and the tool that waits for it (xprop)
  openbox x11-utils
  # what the editor starts for "Open record control"
  pavucontrol
  # fuzzers and sanitizer builds (clang's libFuzzer and runtimes, symbolized reports)
  clang libclang-rt-14-dev llvm
  # the stacks the streaming tests print when a step hangs
  gdb
  # rendering a manifest on a cluster: Slurm with munge (the tests start a one-node cluster;
  # ss finds it free ports), GNU parallel over ssh
  slurm-wlm munge iproute2 parallel
  # the LV2 plugin (headers, host-rate resampling) and the hosts and validator it is tested with
  lv2-dev libsoxr-dev liblilv-dev lilv-utils sordi
  # the catalogs (msgfmt at build time, xgettext and msgmerge for scripts/update-po.sh), the
  # locales the tests run under, and wxWidgets' own Japanese texts (wxstd)
  gettext locales wx3.2-i18n
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# The interface follows the locale; the tests run under these two.
wanted_locales=()
for l in en_US.UTF-8 ja_JP.UTF-8; do
  locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || wanted_locales+=("$l")
done
if [ ${#wanted_locales[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Generating locales: ${wanted_locales[*]}"
  for l in "${wanted_locales[@]}"; do
    $sudo sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  done
  $sudo locale-gen
fi

cmake -S "$here" -B "$build_dir" -G Ninja "${cmake_args[@]}"
if [ "$do_build" -eq 1 ]; then
  cmake --build "$build_dir" -j "$(nproc)"
fi
