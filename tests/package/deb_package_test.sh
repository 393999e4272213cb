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


# Whether the page PAGE (man1/NAME or pt_BR/man1/NAME) is dated from the build, as it
# writes a month: "March 2026", "março de 2026". This month, or the one before for a
# package made as the month turned.
dated_from_the_build() {
  local page=$1 first_line months=(janeiro fevereiro março abril maio junho julho agosto setembro outubro novembro
    dezembro) day month
  first_line=$(zcat "$work/root/usr/share/man/$page.1.gz" | head -1)
  for day in "$(date -u +%Y-%m-15)" "$(date -u -d "$(date -u +%Y-%m-15) -1 month" +%Y-%m-%d)"; do
    case "$page" in
      pt_BR/*) month="${months[$((10#$(date -u -d "$day" +%m) - 1))]} de $(date -u -d "$day" +%Y)" ;;
      *) month=$(LC_ALL=C date -u -d "$day" '+%B %Y') ;;
    esac
    if [[ "$first_line" == *"\"$month\""* ]]; then echo yes; return; fi
  done
  echo "no: $first_line"
}

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -n "$@"; fi; }

lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$package" 2>&1 | grep -v 'root privileges'
check "lintian finds no error" "0" "${PIPESTATUS[0]}"

dpkg-deb -x "$package" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/migrar-medicos.desktop"
check "the menu entry is valid" "0" "$?"
check "the menu entry is under Office" "yes" \
  "$(grep -qx 'Categories=Office;.*' "$work/root/usr/share/applications/migrar-medicos.desktop" && echo yes)"
for page in man1/migrar-medicos man1/MigrarMedicos pt_BR/man1/migrar-medicos pt_BR/man1/MigrarMedicos; do
  check "manual page $page" "0" "$(man -l "$work/root/usr/share/man/$page.1.gz" >/dev/null 2>&1; echo $?)"
  check "manual page $page is dated from the build" "yes" "$(dated_from_the_build "$page")"
done
check "the Portuguese page shows the I/O error's English text beside its own" "yes" \
  "$(MANWIDTH=100 man -l "$work/root/usr/share/man/pt_BR/man1/migrar-medicos.1.gz" 2>/dev/null |
     grep -qF 'Erro de E/S N. (I/O error N.)' && echo yes)"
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
