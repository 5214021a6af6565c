#!/bin/sh
# Runs the cross-compiled Win32 tests under Wine in a throw-away prefix.
#   wine_env.sh setup PREFIX          creates the prefix (first start of Wine)
#   wine_env.sh run PREFIX EXE ARGS   runs one Windows program in it
#   wine_env.sh cleanup PREFIX        stops Wine and removes the prefix
# The Mono and Gecko installers are disabled (nothing is downloaded), and windows are made
# by Wine's null display driver, so no X server is needed.
set -eu
action=$1
prefix=$2
shift 2
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY || true

need() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "$1 not found: install wine and wine64 (scripts/install-deps.sh)" >&2
    exit 1
  fi
}

case "$action" in
  setup)
    need wine
    need wineboot
    need wineserver
    start=$(date +%s)
    wineserver -k 2>/dev/null || true  # a server left from an interrupted run
    rm -rf "$prefix"
    mkdir -p "$prefix"
    wineboot -i
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
    # The desktop process started with the default driver: let Wine stop so the next start
    # reads the setting.
    wineserver -w
    echo "wine prefix ready in $(($(date +%s) - start)) s"
    ;;
  run)
    need wine
    if [ ! -f "$prefix/system.reg" ]; then
      echo "no Wine prefix at $prefix (made by the win32_wine_prefix test)" >&2
      exit 1
    fi
    exe=$1
    shift
    exec wine "$exe" "$@"
    ;;
  cleanup)
    if command -v wineserver >/dev/null 2>&1; then wineserver -k 2>/dev/null || true; fi
    rm -rf "$prefix"
    ;;
  *)
    echo "usage: wine_env.sh setup|run|cleanup PREFIX ..." >&2
    exit 2
    ;;
esac
