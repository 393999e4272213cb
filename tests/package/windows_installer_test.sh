#!/usr/bin/env bash
# The Windows installer as a clinic's administrator meets it, under Wine in a prefix of
# its own: the silent install puts both programs under Program Files, a Start-menu entry
# that starts in C:\Drovante and that folder in place; the installed command-line
# program writes C:\Drovante\MedicosAtivos.sql byte for byte as the Linux program does; the
# database given to a silent install (/DATABASE= /USER= /TRUSTED=) goes into the machine's
# settings, which the programs read (show_settings.exe, built beside the installer in the
# build's tests/ folder, reads them as they do), and an install without one keeps them; the
# silent uninstall removes the programs and keeps the folder, the script and the settings.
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
settings_folder="$drive/ProgramData/MigrarMedicos"
settings="$settings_folder/migrar-medicos.ini"
show_settings=$(dirname "$installer")/tests/show_settings.exe
rm -rf "$drive/Drovante" "$installed" "$settings_folder"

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

check "an install without a database writes no settings" no "$(exists "$settings")"
shown() { "$wine_run" "$show_settings" 2>/dev/null | tr -d '\r'; }
# Accents reach the settings whole (Wine hands the argument over as it is), and the file
# is UTF-16 with its mark, as Windows' INI functions then keep writing it.
"$wine_run" "$installer" /S '/DATABASE=servidor:C:\Dados\Clínica.FDB' /USER=RECEPÇÃO >/dev/null 2>&1
check "the silent install with a database ends well" "0" "$?"
check "the settings are UTF-16 with its mark" "fffe" "$(head -c 2 "$settings" | od -An -tx1 | tr -d ' ')"
check "the programs read the database and the user given" \
  'name=servidor:C:\Dados\Clínica.FDB user=RECEPÇÃO wait=- trusted=no' "$(shown)"
# As an administrator types it at the command prompt: a quoted value with spaces, and
# Windows authentication (no user). A command file keeps the line as it is written.
printf 'C:\\setup.exe /S /DATABASE="servidor:C:\\Dados da clinica\\DROVANTE.FDB" /USER= /TRUSTED=1\r\n' \
  >"$drive/instalar-migrar.cmd"
cp "$installer" "$drive/setup.exe"
"$wine_run" cmd /c 'C:\instalar-migrar.cmd' >/dev/null 2>&1
check "a quoted database and Windows authentication" \
  'name=servidor:C:\Dados da clinica\DROVANTE.FDB user=- wait=- trusted=yes' "$(shown)"
"$wine_run" "$installer" /S >/dev/null 2>&1
check "a reinstall without a database keeps the settings" \
  'name=servidor:C:\Dados da clinica\DROVANTE.FDB user=- wait=- trusted=yes' "$(shown)"
rm -f "$drive/setup.exe" "$drive/instalar-migrar.cmd"

# The uninstaller copies itself away and goes on from there: wait for it.
"$wine_run" 'C:\Program Files\Migrar medicos\Desinstalar.exe' /S >/dev/null 2>&1
for _ in $(seq 1 60); do [ -e "$installed/MigrarMedicos.exe" ] || [ -e "$installed" ] || break; sleep 0.5; done
"$("$wine_run" --server)" -w 2>/dev/null
check "the uninstall removes the programs" no "$(exists "$installed")"
check "the uninstall removes the Start-menu entry" no "$(exists "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Migrar médicos.lnk")"
check "the uninstall keeps C:\\Drovante and the script" yes "$(exists "$drive/Drovante/MedicosAtivos.sql")"
check "the uninstall keeps the settings" yes "$(exists "$settings")"

report
