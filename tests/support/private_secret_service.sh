#!/usr/bin/env bash
# A Secret Service of the tests' own, never the user's: run as
#   dbus-run-session -- private_secret_service.sh FOLDER
# with HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR inside FOLDER. GNOME's keyring daemon
# starts on the new session bus with its login keyring made and unlocked (it makes no
# keyring with an empty password without asking, so the keyring's password is a word of
# the tests'); once it owns the service's name, the bus's address is written to
# FOLDER/address. The bus and the daemon end with this script.
set -u
folder=$1
printf 'chaveiro-de-teste' | gnome-keyring-daemon --unlock --components=secrets --foreground \
  >"$folder/keyring.log" 2>&1 &
daemon=$!
trap 'kill "$daemon" 2>/dev/null' EXIT TERM
for _ in $(seq 1 600); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    echo "$DBUS_SESSION_BUS_ADDRESS" >"$folder/address.new" && mv "$folder/address.new" "$folder/address"
    break
  fi
  sleep 0.1
done
wait "$daemon"
