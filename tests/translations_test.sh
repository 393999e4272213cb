#!/usr/bin/env bash
# Every text the program writes of its own is in the template, and every language's
# catalogue translates all of them (none untranslated, none marked fuzzy).
# Usage: translations_test.sh SOURCE_DIR
set -euo pipefail
exec "$1/tools/update-translations" --check
