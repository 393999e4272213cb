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

echo "== the Windows programs under Wine, 1,000,000-line register"
winpath="Z:${data//\//\\}"
hyperfine --warmup 1 --runs 5 \
  -n "migrar-medicos.exe, progress lines" \
  "cmake/wine-run.sh $windows/cli/migrar-medicos.exe -o '$winpath\\wine.sql' '$winpath\\r1000000.txt' > /dev/null 2>&1"
echo "window, button press to completion box (seconds, rows in Memo1, seconds of a screen reader's first question about rows):"
for run in 1 2 3; do
  cmake/wine-run.sh "$windows/bench/window_win32_bench.exe" "$winpath\\r1000000.txt" "$winpath\\wine.sql"
done

echo "== straight into Firebird against isql running the script, 1,000,000-line register"
python3 bench/database_bench.py "$cli" "$big" 3 "$data/r1000.txt" "$data/r100000.txt"

echo "== the monthly reload (1 % of the lines changed) against emptying MEDICOS and loading it again"
python3 bench/reload_bench.py "$cli" "$big" 3
