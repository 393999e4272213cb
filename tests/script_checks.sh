# What the tests written as shell scripts share: each check counts as passed or failed,
# a failure says what was expected, and `report` ends the script with the count.
passed=0 failures=0

# The programs a script starts (Wine's among them, whose interface language follows the
# locale) speak English in UTF-8, whatever the user's locale: the texts compared are
# those. A check of another language names its locale itself (LANG=pt_BR.UTF-8 ...).
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE

pass() { passed=$((passed + 1)); }
fail() {
  failures=$((failures + 1))
  echo "FAILED $*"
}

check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    pass
  else
    fail "$1"
    printf '  expected: %q\n  actual:   %q\n' "$2" "$3"
  fi
}

check_same_file() {  # check_same_file NAME FILE EXPECTED_FILE
  if cmp -s "$2" "$3"; then pass; else fail "$1"; fi
}

report() {
  echo "$passed passed, $failures failed"
  [ "$failures" -eq 0 ]
}
