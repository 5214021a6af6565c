#!/bin/sh
# Installs the user package into a temporary root with dpkg -x and checks it the way a user
# meets it: the installed program runs from there (its private library found through its
# relative run path, not the build tree), the desktop file is valid, the icon is there, the
# dependencies were found, and the development server stayed out.
#   check_deb.sh PACKAGE_DIR VERSION
set -eu
dir=$1
version=$2
for tool in dpkg-deb desktop-file-validate; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool not found: install dpkg-dev and desktop-file-utils (scripts/install-deps.sh)" >&2
    exit 1
  fi
done
deb=$(ls "$dir"/senvix-ppg_"$version"_*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  echo "no senvix-ppg .deb in $dir (made by the package_deb_build test)" >&2
  exit 1
fi
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail=0
problem() {
  echo "FAILED: $*" >&2
  fail=1
}

[ "$(dpkg-deb -f "$deb" Package)" = senvix-ppg ] || problem "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || problem "package version is not $version"
# shlibdeps found the Qt libraries the program links.
dpkg-deb -f "$deb" Depends | grep -q 'libqt6core6' || problem "Depends lacks the Qt libraries"

dpkg -x "$deb" "$root"
if [ -e "$root/usr/bin/senvix_research_server" ]; then
  problem "the development research server is in the user package"
fi

# No library path from the build: only the run path in the program can find libapp.so.
out=$(env -u LD_LIBRARY_PATH "$root/usr/bin/senvix_ppg" --version) || problem "--version failed"
[ "$out" = "senvix_ppg $version" ] || problem "--version printed '$out'"
if command -v ldd >/dev/null 2>&1; then
  ldd "$root/usr/bin/senvix_ppg" | grep libapp.so | grep -q "$root/usr/" ||
    problem "libapp.so is not taken from the installed tree"
fi

desktop="$root/usr/share/applications/senvix-ppg.desktop"
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || problem "desktop-file-validate"
  grep -q '^Exec=senvix_ppg' "$desktop" || problem "desktop file does not start senvix_ppg"
else
  problem "no desktop file"
fi
for size in 16 32 48 256; do
  [ -s "$root/usr/share/icons/hicolor/${size}x${size}/apps/senvix-ppg.png" ] ||
    problem "no ${size} px icon"
done

[ $fail -eq 0 ] && echo "senvix-ppg $version: installed, runs, desktop file valid"
exit $fail
