#!/usr/bin/env bash
# MigrarMedicos.exe as a user meets it under Wine, on a virtual screen: a register's path
# typed into Edit1 and Enter, the completion box with the application title, closed with
# Enter; the script equal to the Linux program's, byte for byte; then a missing file and
# its error box; then, on a Portuguese desktop, a missing C:\Drovante said in Portuguese
# below the form's text, and with the clinic's database named, the password dialog and
# the missing Firebird client said in plain words. Wine's virtual desktop draws the window with Windows' own frame at its
# exact size, so pictures of it and of its completion box can go into the README.
# Usage: window_under_wine.sh WINE_RUN MIGRARMEDICOS_EXE LIST_WINDOWS_EXE LINUX_BUILD_DIR EXAMPLE_REGISTER
#        [PICTURE.png BOX_PICTURE.png]
set -uo pipefail
wine_run=$1 exe=$2 list_windows=$3 host=$4 example=$5 picture=${6:-} box_picture=${7:-}
work=$(mktemp -d)
source "$(dirname "${BASH_SOURCE[0]}")/../script_checks.sh"
export MIGRAR_WINE_SCREEN=desktop
prefix=$("$wine_run" --prefix)
drovante=$prefix/drive_c/Drovante
screen_pid='' program_pid=''

finish() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  WINEPREFIX=$prefix "$("$wine_run" --server)" -k 2>/dev/null
  [ -n "$screen_pid" ] && kill "$screen_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT


windows() { "$wine_run" "$list_windows" 2>/dev/null | tr -d '\r'; }

# Waits up to 60 s until a window titled $1 whose texts hold $2 is up (or, with "gone", is not).
wait_for() {
  local title=$1 text=$2 state=${3:-up} tries
  for tries in $(seq 1 120); do
    if windows | grep -F -- "$title	" | grep -qF -- "$text"; then
      [ "$state" = up ] && return 0
    else
      [ "$state" = gone ] && return 0
    fi
    sleep 0.5
  done
  return 1
}

# A free display of its own, so that nothing of the user's screen is touched.
exec 8>"$work/display"
Xvfb -displayfd 8 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
screen_pid=$!
for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")

mkdir -p "$drovante" "$prefix/drive_c/Dados"
rm -f "$drovante/MedicosAtivos.sql"
cp "$example" "$work/MEDICOS.TXT"
cp "$example" "$prefix/drive_c/Dados/MEDICOS.TXT"
"$wine_run" "$exe" >/dev/null 2>&1 &
program_pid=$!
form_title='  Migrar médicos do CRM para o DROVANTE'
wait_for "$form_title" "Arquivo texto do Conselho Regional" || { fail "the window did not appear"; report; exit 1; }
desktop=$(xdotool search --name 'Wine desktop' | head -n 1)
xdotool windowactivate --sync "$desktop" 2>/dev/null || xdotool windowfocus "$desktop"
sleep 1

# A screen reader in another program hears each control by a name, and SpeedButton1's key.
check "what a screen reader hears of Form1's controls" \
  "Migrar médicos	none|Arquivo texto do Conselho Regional de Medicina a ser migrado	none|Arquivo texto do Conselho Regional de Medicina a ser migrado	none|Procurar o arquivo	Ctrl+O|Instruções e médicos migrados	none" \
  "$("$wine_run" "$list_windows" --names "$form_title" 2>/dev/null | tr -d '\r' | paste -sd '|')"

# Focus starts on the button; TAB moves it to Edit1. ASCII paths: xdotool loses some
# non-ASCII key presses under Wine.
register='C:\Dados\MEDICOS.TXT'
xdotool key --delay 100 Tab
xdotool type --delay 40 "$register"
xdotool key Return
if wait_for Migrarmedicos "Foi criado o arquivo"; then
  pass
  check "completion text" 'Foi criado o arquivo "C:\Drovante\MedicosAtivos.sql" contendo o script a ser executado no IBExpert para carregar o cadastro de médicos do DROVANTE.' \
    "$(windows | grep -F 'Migrarmedicos	' | cut -f 2)"
  if [ -n "$box_picture" ]; then
    sleep 1
    read -r left top width height < <("$wine_run" "$list_windows" Migrarmedicos 2>/dev/null | tr -d '\r')
    import -window "$desktop" -crop "${width}x${height}+${left}+${top}" +repage "$box_picture" && echo "saved $box_picture"
  fi
  xdotool key Return
  if wait_for Migrarmedicos "Foi criado o arquivo" gone; then pass; else fail "Enter did not close the completion box"; fi
else
  fail "no completion box; windows up:"
  windows
fi
"$host/cli/migrar-medicos" -q -o "$work/linux.sql" "$work/MEDICOS.TXT"
check_same_file "the window's script is the Linux program's" "$drovante/MedicosAtivos.sql" "$work/linux.sql"
if [ -n "$picture" ]; then
  sleep 1
  import -window "$desktop" -crop 482x457+406+124 +repage "$picture" && echo "saved $picture"
fi

# A missing register: the error box, with its full stop; the window goes on.
xdotool key --delay 100 Home shift+End
xdotool type --delay 40 'C:\Dados\FALTA.TXT'
xdotool key Return
if wait_for Migrarmedicos "File not found."; then
  pass
  xdotool key Return
  if wait_for Migrarmedicos "File not found." gone; then pass; else fail "Enter did not close the error box"; fi
else
  fail "no error box; windows up:"
  windows
fi
check "the window goes on" "1" "$(windows | grep -cF "$form_title	")"
# The task bar's button is the application's window, titled with the application title.
check "the task bar shows the application title" "1" "$(windows | grep -cx "Migrarmedicos	")"

# What the window adds to the form's texts speaks the user's language, from the catalogue
# inside the program: on a Portuguese desktop, a missing C:\Drovante is said below the
# form's own text, which stays as the desktops give it.
kill "$program_pid" 2>/dev/null
wait "$program_pid" 2>/dev/null
wait_for "$form_title" "Arquivo texto do Conselho Regional" gone
mv "$drovante" "$drovante.away"
settings=$prefix/drive_c/Dados/maquina.ini
rm -f "$settings"
LANG=pt_BR.UTF-8 LC_ALL='' LANGUAGE='' MIGRAR_SYSTEM_SETTINGS='C:\Dados\maquina.ini' "$wine_run" "$exe" >/dev/null 2>&1 &
program_pid=$!
if wait_for "$form_title" "Arquivo texto do Conselho Regional"; then
  xdotool key --delay 100 Tab
  xdotool type --delay 40 "$register"
  xdotool key Return
  if wait_for Migrarmedicos "Invalid filename."; then
    check "a failure's advice in the user's language" \
      'Invalid filename. C:\Drovante\MedicosAtivos.sql A pasta C:\Drovante precisa existir, e o programa não a cria: crie-a uma vez com mkdir "C:\Drovante".' \
      "$(windows | grep -F 'Migrarmedicos	' | cut -f 2 | grep .)"
    xdotool key Return
  else
    fail "no error box for the missing folder; windows up:"
    windows
  fi
  mv "$drovante.away" "$drovante"

  # With the clinic's database named, the press asks for its password in the program's
  # own dialog; this machine has no Firebird client, which is said in plain words.
  printf '[database]\r\nname = servidor:C:\\Dados\\DROVANTE.FDB\r\nuser = RECEPCAO\r\n' > "$settings"
  wait_for Migrarmedicos "Invalid filename." gone
  xdotool key Return
  password_title='Senha do banco de dados'
  if wait_for "$password_title" "Digite a senha"; then
    check "what the password dialog asks" \
      'Digite a senha do banco de dados do DROVANTE: servidor:C:\Dados\DROVANTE.FDB (RECEPCAO)' \
      "$(windows | grep -F "$password_title	" | cut -f 2)"
    # The box is named by the question before it (its two lines joined by "|" here).
    asked='Digite a senha do banco de dados do DROVANTE:|servidor:C:\Dados\DROVANTE.FDB (RECEPCAO)	none'
    check "what a screen reader hears of the password dialog" \
      "$asked|$asked|Lembrar neste computador	none|OK	none|Cancelar	none" \
      "$("$wine_run" "$list_windows" --names "$password_title" 2>/dev/null | tr -d '\r' | paste -sd '|')"
    xdotool type --delay 40 'segredo'
    xdotool key Return
    if wait_for Migrarmedicos "Firebird"; then
      check "no Firebird client, said in plain words" \
        'O cliente do Firebird não foi encontrado neste computador: peça ao responsável pela informática que o instale. Nada foi mudado no DROVANTE. fbclient.dll' \
        "$(windows | grep -F 'Migrarmedicos	' | cut -f 2 | grep .)"
      xdotool key Return
    else
      fail "no box after the password; windows up:"
      windows
    fi
  else
    fail "no password dialog; windows up:"
    windows
  fi
else
  fail "the window did not appear on a Portuguese desktop"
  mv "$drovante.away" "$drovante"
fi
rm -f "$settings"

report
