#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, with a prefix of its own in a temporary
# folder (WINEPREFIX when set), so that nothing of the user's Wine set-up is touched.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/migrar-wineprefix-$(id -u)}
export WINEDEBUG=-all
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
exec "$wine" "$@"
