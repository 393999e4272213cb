#!/usr/bin/env bash
# migrar-medicos.exe under Wine: the failures as Windows itself reports them, and
# scripts byte-identical to those of the Linux build for the same registers.
# Usage: cli_under_wine.sh WINE_RUN MIGRAR_MEDICOS_EXE LINUX_BUILD_DIR EXAMPLE_REGISTER
set -uo pipefail
wine_run=$1 exe=$2 host=$3 example=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../script_checks.sh"

# A Linux path as Windows programs under Wine see it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }


# run_exe ARGS... : exit status and standard error (line ends as on Linux) of the program.
run_exe() {
  "$wine_run" "$exe" "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  err=$(tr -d '\r' <"$work/err")
}

# failed ABOUT TEXT: what the program says of a failure about the file ABOUT (a Linux path).
failed() { printf 'migrar-medicos: %s: %s' "$(windows_path "$1")" "$2"; }

cp "$example" "$work/MEDICOS.TXT"
script="$work/MedicosAtivos.sql"

run_exe -q -o "$(windows_path "$script")" "$(windows_path "$work/missing.txt")"
check "missing register" "1 $(failed "$work/missing.txt" "File not found.")" "$status $err"
check "missing register with no earlier script leaves none" "no" "$([ -e "$script" ] && echo yes || echo no)"

# A failed run leaves the script of the run before it as it was, and nothing beside it.
printf 'earlier script\r\n' >"$script"
run_exe -q -o "$(windows_path "$script")" "$(windows_path "$work/missing.txt")"
check "a failed run keeps the earlier script" "earlier script" "$(tr -d '\r' <"$script")"
check "a failed run leaves no replacement behind" "no" "$([ -e "$script.incompleto" ] && echo yes || echo no)"

run_exe -q -o "$(windows_path "$work/no-folder/MedicosAtivos.sql")" "$(windows_path "$work/MEDICOS.TXT")"
check "missing script folder" "1 $(failed "$work/no-folder/MedicosAtivos.sql" "Invalid filename.")" \
  "$status ${err%% The folder*}"
check "missing script folder: how to make it" \
  "The folder $(windows_path "$work/no-folder") must exist, and the program does not make it: make it once with mkdir \"$(windows_path "$work/no-folder")\"." \
  "The folder${err#* The folder}"

run_exe -q -o "$(windows_path "$script")" "$(windows_path "$work")"
check "folder as register" "1 $(failed "$work" "File access denied.")" "$status $err"

# "I/O error 32." with what it means: a file the run writes, or one another program holds.
own_file="I/O error 32. It is a file this run writes (the script, the list of changes, or the file that collects one): give each file a name of its own."
in_use="I/O error 32. Another program is using the file: close it there, or wait for it to finish, and try again."
run_exe -q -o "$(windows_path "$script")" "$(windows_path "$script")"
check "script as register" "1 $(failed "$script" "$own_file")" "$status $err"

# The register is never the script the run writes, whether handed over as standard input
# or named as the script's replacement; both stay as they were.
cp "$example" "$script"
"$wine_run" "$exe" -q -o "$(windows_path "$script")" - <"$script" >/dev/null 2>"$work/err"
check "script as standard input" "1 migrar-medicos: standard input: $own_file" "$? $(tr -d '\r' <"$work/err")"
check_same_file "script as standard input: the script stays" "$script" "$example"
cp "$example" "$script.incompleto"
run_exe -q -o "$(windows_path "$script")" "$(windows_path "$script.incompleto")"
check "script's replacement as register" "1 $(failed "$script.incompleto" "$own_file")" "$status $err"
check_same_file "script's replacement as register: the register stays" "$script.incompleto" "$example"
rm -f "$script.incompleto"

# Read-only is read-only for everyone, administrators included.
printf 'earlier script\r\n' >"$script"
chmod 444 "$script"
run_exe -q -o "$(windows_path "$script")" "$(windows_path "$work/MEDICOS.TXT")"
check "read-only script" "1 $(failed "$script" "File access denied.")" "$status $err"
check "read-only script stays" "earlier script" "$(tr -d '\r' <"$script")"
chmod 644 "$script"

# A second run on the script while a first one works is refused as in use, and the first
# run's script takes the place whole.
mkfifo "$work/slow-register"
(cat "$example"; sleep 4; cat "$example") >"$work/slow-register" &
writer=$!
"$wine_run" "$exe" -q -o "$(windows_path "$script")" - <"$work/slow-register" >/dev/null 2>"$work/first-err" &
first=$!
for _ in $(seq 1 40); do [ -e "$script.incompleto" ] && break; sleep 0.1; done
run_exe -q -o "$(windows_path "$script")" "$(windows_path "$work/MEDICOS.TXT")"
check "second run while the first works" "1 $(failed "$script" "$in_use")" "$status $err"
wait "$first"
check "first run succeeds" "0 " "$? $(tr -d '\r' <"$work/first-err")"
wait "$writer"
cat "$example" "$example" >"$work/twice.txt"
run_exe -q -o "$(windows_path "$work/expected.sql")" "$(windows_path "$work/twice.txt")"
check_same_file "the first run's script is whole" "$script" "$work/expected.sql"
check "no replacement left" "no" "$([ -e "$script.incompleto" ] && echo yes || echo no)"

# Loading a database needs Firebird's client, which this Windows has not: said clearly,
# and nothing is written.
rm -f "$work/loaded.sql"
run_exe -q --database 'C:\drovante.fdb' -o "$(windows_path "$work/loaded.sql")" "$(windows_path "$work/MEDICOS.TXT")"
check "database load without Firebird's client" "1" "$status"
check "the missing client is named" "migrar-medicos: Firebird's client library was not found (looked for fbclient.dll)" \
  "$(grep -o "^migrar-medicos: Firebird's client library was not found (looked for fbclient.dll)" <<<"$err" || echo "$err")"
check "the client's installer is named" "yes" "$(grep -q "Firebird's own installer" <<<"$err" && echo yes)"
check "no script without the client" "no" "$([ -e "$work/loaded.sql" ] && echo yes || echo no)"

long_name=$(printf 'x%.0s' $(seq 1 300))
run_exe -q -o "$(windows_path "$script")" "$long_name"
check "over-long register path" "1 migrar-medicos: $long_name: Invalid filename." "$status $err"

# The program speaks the user's interface language; English is the clinic's texts verbatim.
LANG=pt_BR.UTF-8 run_exe -q -o "$(windows_path "$script")" "$(windows_path "$work/missing.txt")"
check "a Portuguese desktop reads Portuguese" "1 $(failed "$work/missing.txt" "Arquivo não encontrado.")" "$status $err"

# Redirected, every line ends in CR LF, as Windows' programs read lines: the progress
# lines on standard output and the messages on standard error.
"$wine_run" "$exe" -o "$(windows_path "$script")" "$(windows_path "$work/MEDICOS.TXT")" >"$work/out" 2>"$work/err" </dev/null
check "redirected progress lines end in CR LF" "$(wc -l <"$work/out") of $(wc -l <"$work/out")" \
  "$(grep -c $'\r$' "$work/out") of $(wc -l <"$work/out")"
check "redirected messages end in CR LF" "$(wc -l <"$work/err") of $(wc -l <"$work/err")" \
  "$(grep -c $'\r$' "$work/err") of $(wc -l <"$work/err")"

# On a console the texts are written as wide characters: accented words show right
# whatever the console's code page. A terminal stands in for the console (Wine makes one
# of it); its drawing codes are taken out, and the cursor's moves right become spaces.
on_console() {
  LANG=pt_BR.UTF-8 script -qec "$(printf '%q ' "$wine_run" "$exe" "$@")" /dev/null </dev/null 2>/dev/null |
    perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[a-zA-Z]//g; s/\r//g'
}
if command -v script >/dev/null && command -v perl >/dev/null; then
  check "a Portuguese message on a console" "$(failed "$work/missing.txt" "Arquivo não encontrado.")" \
    "$(on_console -q -o "$(windows_path "$script")" "$(windows_path "$work/missing.txt")" | tail -n 1)"
  check "the completion message on a console" "carregar o cadastro de médicos do DROVANTE." \
    "$(on_console -o "$(windows_path "$script")" "$(windows_path "$work/MEDICOS.TXT")" | tail -n 1)"
else
  echo "note: no script(1) or perl; the console was not tried"
fi

# Worked runs: the same script as the Linux program, byte for byte.
registers=("$work/MEDICOS.TXT")
if [ -x "$host/tools/generate-register" ]; then
  "$host/tools/generate-register" --lines 3000 --seed 11 --hostile 0.05 >"$work/hostile.txt"
  registers+=("$work/hostile.txt")
fi
for register in "${registers[@]}"; do
  name=$(basename "$register")
  run_exe -o "$(windows_path "$script")" "$(windows_path "$register")"
  check "$name: run succeeds" "0" "$status"
  check "$name: completion message" "carregar o cadastro de médicos do DROVANTE." "$(tail -n 1 <<<"$err")"
  if [ -x "$host/cli/migrar-medicos" ]; then
    "$host/cli/migrar-medicos" -q -o "$work/linux.sql" "$register"
    check_same_file "$name: the Windows script is the Linux one" "$script" "$work/linux.sql"
  else
    echo "note: no Linux build at $host; the scripts were not compared"
  fi
done

report
