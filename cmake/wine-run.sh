#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, with a prefix of its own in a temporary
# folder (WINEPREFIX when set), so that nothing of the user's Wine set-up is touched.
# The prefix is made once: it has no display (windows are created but not shown, which
# is all the in-process window tests need) and the desktop's fonts ("MS Sans Serif"),
# which Debian's Wine does not find by itself.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/migrar-wineprefix-$(id -u)}
export WINEDEBUG=-all
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)

prepare_prefix() {
  "$wine" wineboot --init >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f >/dev/null 2>&1
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  "${wine%64}server" -w 2>/dev/null || wineserver -w 2>/dev/null || true
  touch "$WINEPREFIX/.migrar-prepared"
}

mkdir -p "$WINEPREFIX"
if [ ! -e "$WINEPREFIX/.migrar-prepared" ]; then
  exec 9>"$WINEPREFIX.lock"
  flock 9
  [ -e "$WINEPREFIX/.migrar-prepared" ] || prepare_prefix
  exec 9>&-
fi
exec "$wine" "$@"
