#!/usr/bin/env bash
# The Debian package as a clinic's administrator meets it: lintian finds no error, the
# menu entry is valid, and once installed the command-line program converts the example
# register as the build's own does; purging it takes its files away again.
# Usage: deb_package_test.sh PACKAGE.deb BUILT_MIGRAR_MEDICOS EXAMPLE_REGISTER
set -uo pipefail
package=$1 built=$2 example=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../script_checks.sh"


as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -n "$@"; fi; }

lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$package" 2>&1 | grep -v 'root privileges'
check "lintian finds no error" "0" "${PIPESTATUS[0]}"

dpkg-deb -x "$package" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/migrar-medicos.desktop"
check "the menu entry is valid" "0" "$?"
for page in man1/migrar-medicos man1/MigrarMedicos pt_BR/man1/migrar-medicos; do
  check "manual page $page" "0" "$(man -l "$work/root/usr/share/man/$page.1.gz" >/dev/null 2>&1; echo $?)"
done
check "the package recommends Firebird's client" "yes" \
  "$(dpkg-deb -f "$package" Recommends | grep -q libfbclient2 && echo yes)"
check "the Portuguese catalogue is installed" "yes" \
  "$([ -s "$work/root/usr/share/locale/pt_BR/LC_MESSAGES/migrar-medicos.mo" ] && echo yes)"
"$built" -q -o "$work/expected.sql" "$example"

if dpkg-query -W -f='${Status}' migrar-medicos 2>/dev/null | grep -q 'install ok installed'; then
  echo "note: migrar-medicos is installed on this machine already; the package is tried from its files only"
  program="$work/root/usr/bin/migrar-medicos"
elif as_root dpkg -i "$package" >/dev/null; then
  installed=yes
  program=/usr/bin/migrar-medicos
else
  echo "note: the package could not be installed here (not root, no sudo); it is tried from its files only"
  program="$work/root/usr/bin/migrar-medicos"
fi

"$program" -q -o "$work/installed.sql" "$example"
check "the installed program runs" "0" "$?"
if [ "${installed:-}" = yes ] && locale -a 2>/dev/null | grep -qix pt_br.utf8; then
  check "the installed program speaks Portuguese" "migrar-medicos: $work/none.txt: Arquivo não encontrado." \
    "$(LANGUAGE= LC_ALL= LANG=pt_BR.UTF-8 "$program" -q -o "$work/x.sql" "$work/none.txt" 2>&1)"
fi
check_same_file "the installed program's script is the build's" "$work/installed.sql" "$work/expected.sql"

if [ "${installed:-}" = yes ]; then
  check "the window is installed" "yes" "$([ -x /usr/bin/MigrarMedicos ] && echo yes)"
  as_root dpkg --purge migrar-medicos >/dev/null
  check "purging removes the programs" "no" "$([ -e /usr/bin/migrar-medicos ] || [ -e /usr/bin/MigrarMedicos ] && echo yes || echo no)"
fi

report
