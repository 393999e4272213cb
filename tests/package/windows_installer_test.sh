#!/usr/bin/env bash
# The Windows installer as a clinic's administrator meets it, under Wine in a prefix of
# its own: the silent install puts both programs under Program Files, a Start-menu entry
# that starts in C:\Drovante and that folder in place; the installed command-line
# program writes C:\Drovante\MedicosAtivos.sql byte for byte as the Linux program does; the silent
# uninstall removes the programs and keeps the folder and the script.
# Usage: windows_installer_test.sh WINE_RUN INSTALLER.exe LINUX_BUILD_DIR EXAMPLE_REGISTER
set -uo pipefail
wine_run=$1 installer=$2 host=$3 example=$4
work=$(mktemp -d)
export WINEPREFIX=${TMPDIR:-/tmp}/migrar-wine-installer-$(id -u)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../script_checks.sh"

exists() { [ -e "$1" ] && echo yes || echo no; }

"$wine_run" cmd /c exit >/dev/null 2>&1  # the prefix, made once
drive=$WINEPREFIX/drive_c
installed="$drive/Program Files/Migrar medicos"
rm -rf "$drive/Drovante" "$installed"

"$wine_run" "$installer" /S >/dev/null 2>&1
check "the installer ends well" "0" "$?"
check "the window is installed" yes "$(exists "$installed/MigrarMedicos.exe")"
check "the command-line program is installed" yes "$(exists "$installed/migrar-medicos.exe")"
check "the uninstaller is installed" yes "$(exists "$installed/Desinstalar.exe")"
check "the Start-menu entry is made" yes "$(exists "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Migrar médicos.lnk")"
check "C:\\Drovante is made" yes "$(exists "$drive/Drovante")"
# The link keeps its working folder as UTF-16 text; the program's own path is elsewhere.
starts_in_drovante=$(python3 -c 'import sys; print("yes" if "C:\\Drovante".encode("utf-16-le") in open(sys.argv[1], "rb").read() else "no")' \
  "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Migrar médicos.lnk" 2>/dev/null)
check "the Start-menu entry starts in C:\\Drovante" yes "$starts_in_drovante"

cp "$example" "$work/MEDICOS.TXT"
"$wine_run" 'C:\Program Files\Migrar medicos\migrar-medicos.exe' -q "Z:${work//\//\\}\\MEDICOS.TXT" >/dev/null 2>&1
check "the installed program runs" "0" "$?"
"$host/cli/migrar-medicos" -q -o "$work/linux.sql" "$example"
check_same_file "C:\\Drovante\\MedicosAtivos.sql is the Linux program's script" "$drive/Drovante/MedicosAtivos.sql" "$work/linux.sql"

# The uninstaller copies itself away and goes on from there: wait for it.
"$wine_run" 'C:\Program Files\Migrar medicos\Desinstalar.exe' /S >/dev/null 2>&1
for _ in $(seq 1 60); do [ -e "$installed/MigrarMedicos.exe" ] || [ -e "$installed" ] || break; sleep 0.5; done
"$("$wine_run" --server)" -w 2>/dev/null
check "the uninstall removes the programs" no "$(exists "$installed")"
check "the uninstall removes the Start-menu entry" no "$(exists "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Migrar médicos.lnk")"
check "the uninstall keeps C:\\Drovante and the script" yes "$(exists "$drive/Drovante/MedicosAtivos.sql")"

report
