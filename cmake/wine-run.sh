#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, with a prefix of its own in a temporary
# folder, so that nothing of the user's Wine set-up is touched. Each prefix is made once,
# with the desktop's fonts ("MS Sans Serif"), which Debian's Wine does not find by itself.
#
# Two kinds of prefix, because the first program of a prefix fixes how it draws:
#   (default)                   no display: windows are made but never shown, which is
#                               all that programs and in-process window tests need;
#   MIGRAR_WINE_SCREEN=desktop  Wine's virtual desktop on $DISPLAY, which draws windows
#                               with Windows' own frames at their exact size.
# `wine-run.sh --prefix` prints the prefix's folder, `--server` its wineserver.
set -euo pipefail
screen=${MIGRAR_WINE_SCREEN:-none}
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/migrar-wine-$screen-$(id -u)}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
[ "$screen" = desktop ] || unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)

case "${1:-}" in
  --prefix) echo "$WINEPREFIX"; exit 0 ;;
  --server) echo "$server"; exit 0 ;;
esac

prepare_prefix() {
  DISPLAY='' "$wine" wineboot --init >/dev/null 2>&1
  if [ "$screen" = desktop ]; then
    "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  else
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f >/dev/null 2>&1
  fi
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  "$server" -w 2>/dev/null || true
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
