#!/bin/sh
# Runs a test inside a private D-Bus session with an unlocked throw-away keyring, so the real
# key store can be tested without touching the user's own (and without any prompt).
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/data" "$tmp/cache" "$tmp/config" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
  XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime"
exec dbus-run-session -- sh -c \
  'eval "$(printf %s testpw | gnome-keyring-daemon --unlock --components=secrets)"; exec "$@"' \
  sh "$@"
