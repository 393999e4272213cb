#!/usr/bin/env bash
# Every text the command-line program writes of its own is in the template, and every
# language's catalogue translates all of them (none untranslated, none marked fuzzy).
# Usage: translations_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
texts() {
  xgettext --from-code=UTF-8 --keyword=_ --language=C++ --package-name=migrar-medicos --msgid-bugs-address=migrar-medicos \
    --no-location --sort-output "$@" cli/*.cpp cli/*.h
}
texts --omit-header -o "$work/fresh.pot"
texts -o "$work/with-header.pot"
if ! diff -q <(grep -v '^#' "$work/fresh.pot") <(grep -v '^#' po/migrar-medicos.pot) >/dev/null; then
  echo "po/migrar-medicos.pot is not the program's texts: run tools/update-translations and translate what it adds" >&2
  exit 1
fi
for catalogue in po/*.po; do
  msgcmp "$catalogue" "$work/with-header.pot"  # every text has a translation, none fuzzy
  msgfmt --check --output-file=/dev/null "$catalogue"
  echo "$catalogue: $(msgfmt --statistics --output-file=/dev/null "$catalogue" 2>&1)"
done
