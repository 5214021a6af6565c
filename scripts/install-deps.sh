#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: only missing packages are
# fetched, so `make run` / `make test` can call it every time.
set -euo pipefail

PACKAGES=(
  qt6-base-dev qt6-charts-dev qt6-connectivity-dev qt6-svg-dev qt6-qpa-plugins
  libqt6opengl6-dev libgl1-mesa-dev libqt6sql6-sqlite qtkeychain-qt6-dev qcoro-qt6-dev
  cmake ninja-build g++ pkg-config libgtest-dev libbenchmark-dev libcpp-httplib-dev
  libssl-dev zlib1g-dev libbrotli-dev openssl fonts-noto-cjk xvfb xauth
  gnome-keyring libsecret-1-0 dbus ccache
  libedf-dev libfftw3-dev clang libclang-rt-14-dev llvm desktop-file-utils
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 dpkg-dev file
  poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# No recommends: dbus-x11 would come along and make key-store tests open a prompt.
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: done"
