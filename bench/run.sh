#!/usr/bin/env bash
# Measures the run on generated registers and prints the figures of BENCHMARKS.md.
# Called by ./dev bench after the Release and Windows builds.
set -euo pipefail
build=build/release
windows=build/windows
# Registers and scripts live in memory where the machine offers it, so that the disk's
# write-back of earlier runs does not enter the figures.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then data=/dev/shm/migrar-bench; else data=$build/bench-data; fi
mkdir -p "$data"
export LC_ALL=C QT_QPA_PLATFORM=offscreen

for lines in 1000 100000 1000000; do
  [ -s "$data/r$lines.txt" ] || "$build/tools/generate-register" --lines "$lines" --seed 1 > "$data/r$lines.txt"
done
[ -s "$data/long.txt" ] || "$build/tools/generate-register" --lines 100000 --seed 1 --long-lines > "$data/long.txt"
[ -s "$data/one-line.txt" ] || { printf '9\tx'; head -c 200000000 /dev/zero | tr '\0' 'A'; printf '\tATIVO'; } > "$data/one-line.txt"
big=$data/r1000000.txt
cli=$build/cli/migrar-medicos

echo "== machine"
echo "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -r)"
echo "register: $(wc -l < "$big") lines, $(($(stat -c %s "$big") / 1024 / 1024)) MiB"

echo "== the core on its own (Google Benchmark)"
"$build/bench/migration_bench" --benchmark_min_time=0.5

echo "== whole processes on the 1,000,000-line register (hyperfine)"
hyperfine --warmup 2 --runs 10 --export-markdown "$data/processes.md" \
  -n "cat REGISTER > FILE" "cat $big > $data/cat.out" \
  -n "migrar-medicos -q" "$cli -q -o $data/cli.sql $big" \
  -n "migrar-medicos, progress to /dev/null" "$cli -o $data/cli.sql $big > /dev/null 2>&1" \
  -n "mawk yardstick" "mawk -f bench/yardstick.awk $big > $data/mawk.sql" \
  -n "window run (whole process, offscreen)" "$build/bench/window_bench $big $data/window.sql"
cat "$data/processes.md"

echo "== instructions a line (callgrind, whole process, 100,000-line register)"
for mode in "-q" ""; do
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$cli" $mode -o "$data/cli.sql" "$data/r100000.txt" \
    2>&1 >/dev/null | sed -n "s/.*Collected : \([0-9]*\)/migrar-medicos ${mode:-with progress lines}: \1/p" |
    awk '{ printf "%s %.0f a line\n", $0, $NF / 100000 }'
done

echo "== the window's own run, button press to completion message (seconds, lines in Memo1, MiB resident, MiB peak)"
for lines in 100000 1000000; do
  echo "$lines lines, offscreen: $("$build/bench/window_bench" "$data/r$lines.txt" "$data/window.sql" 2>/dev/null)"
done
# On a real display: Xvfb with a window manager, five runs in a row in one window.
exec 8>"$data/display"
Xvfb -displayfd 8 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
screen=$!
sleep 1
display=:$(head -n 1 "$data/display")
DISPLAY=$display openbox >/dev/null 2>&1 &
manager=$!
sleep 1
echo "1,000,000 lines on Xvfb with openbox, five runs in one window:"
DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/bench/window_bench" "$big" "$data/window.sql" 5 2>/dev/null
kill "$manager" "$screen" 2>/dev/null || true

echo "== peak memory (resident set, KiB)"
for register in "$data/r1000.txt" "$big" "$data/long.txt" "$data/one-line.txt"; do
  /usr/bin/time -f "migrar-medicos -q $(basename "$register"): %M" "$cli" -q -o "$data/cli.sql" "$register"
done
/usr/bin/time -f "window run r1000000.txt: %M" "$build/bench/window_bench" "$big" "$data/window.sql" > /dev/null
"$cli" -o "$data/cli.sql" "$big" 2>/dev/null > "$data/progress.txt"
echo "progress text: $(($(stat -c %s "$data/progress.txt") / 1024)) KiB"

echo "== the yardstick agrees with migrar-medicos on the 1,000,000-line register"
if cmp -s "$data/mawk.sql" "$data/cli.sql"; then echo "yes: the scripts are identical"; else echo "NO: the scripts differ (a rule changed in one place only? see \"Where a change goes\" in docs/architecture.md)"; fi

echo "== the council's ZIP read as it comes, against unzip -p and the unpacked register's run"
# The archives are made with Python's zipfile: the 1,000,000-line register deflated, and
# 1 GiB of zeros, once with its size told truly and once told as 1,000 bytes (a zip bomb).
python3 - "$big" "$data" <<'PYTHON'
import os, struct, sys, zipfile
register, data = sys.argv[1], sys.argv[2]
if not os.path.exists(data + "/r1000000.zip"):
    with zipfile.ZipFile(data + "/r1000000.zip", "w", zipfile.ZIP_DEFLATED) as archive:
        archive.write(register, "MEDICOS.TXT")
if not os.path.exists(data + "/bomb-lying.zip"):
    with zipfile.ZipFile(data + "/bomb-honest.zip", "w", zipfile.ZIP_DEFLATED) as archive:
        with archive.open("MEDICOS.TXT", "w", force_zip64=True) as entry:
            for _ in range(1024):
                entry.write(b"0" * (1 << 20))
    honest = bytearray(open(data + "/bomb-honest.zip", "rb").read())
    record = honest.rfind(b"PK\x01\x02")
    if struct.unpack_from("<I", honest, record + 24)[0] == 0xFFFFFFFF:  # the size in its ZIP64 field
        name_length = struct.unpack_from("<H", honest, record + 28)[0]
        struct.pack_into("<Q", honest, record + 46 + name_length + 4, 1000)
    else:
        struct.pack_into("<I", honest, record + 24, 1000)
    open(data + "/bomb-lying.zip", "wb").write(honest)
PYTHON
if command -v unzip >/dev/null; then
  [ -s "$data/bomb.txt" ] || unzip -p "$data/bomb-honest.zip" > "$data/bomb.txt"
  hyperfine -N -i --warmup 1 --runs 5 \
    -n "migrar-medicos -q r1000000.zip" "$cli -q -o $data/cli.sql $data/r1000000.zip" \
    -n "unzip -p r1000000.zip" "unzip -p $data/r1000000.zip" \
    -n "migrar-medicos -q r1000000.txt" "$cli -q -o $data/cli.sql $big" \
    -n "migrar-medicos -q bomb-lying.zip (refused)" "$cli -q -o $data/cli.sql $data/bomb-lying.zip" \
    -n "migrar-medicos -q bomb-honest.zip (1 GiB)" "$cli -q -o $data/cli.sql $data/bomb-honest.zip" \
    -n "unzip -p bomb-honest.zip" "unzip -p $data/bomb-honest.zip" \
    -n "migrar-medicos -q bomb.txt (unpacked)" "$cli -q -o $data/cli.sql $data/bomb.txt"
else
  echo "(unzip is not installed: apt-get install unzip for the comparison)"
fi
/usr/bin/time -f "peak memory, migrar-medicos -q bomb-honest.zip: %M KiB" "$cli" -q -o "$data/cli.sql" "$data/bomb-honest.zip"

echo "== the Windows programs under Wine, 1,000,000-line register"
winpath="Z:${data//\//\\}"
hyperfine --warmup 1 --runs 5 \
  -n "migrar-medicos.exe, progress lines" \
  "cmake/wine-run.sh $windows/cli/migrar-medicos.exe -o '$winpath\\wine.sql' '$winpath\\r1000000.txt' > /dev/null 2>&1"
echo "window, button press to completion box (seconds, rows in Memo1, seconds of a screen reader's first question about rows):"
for run in 1 2 3; do
  cmake/wine-run.sh "$windows/bench/window_win32_bench.exe" "$winpath\\r1000000.txt" "$winpath\\wine.sql"
done
echo "the preview of a first load (doctors, seconds to the dialog shown, the whole dialog, a bare list filled, one without data):"
for run in 1 2 3; do cmake/wine-run.sh "$windows/bench/preview_win32_bench.exe"; done

echo "== straight into Firebird against isql running the script, 1,000,000-line register"
python3 bench/database_bench.py "$cli" "$big" 3 "$data/r1000.txt" "$data/r100000.txt"

echo "== the monthly reload: nothing changed against reading the table, 1 % changed against emptying it and loading again"
python3 bench/reload_bench.py "$cli" "$build/bench/table_fetch" "$big" 3
