#!/usr/bin/env bash
# Measures the run on generated registers and prints the figures of BENCHMARKS.md.
# Called by ./dev bench after a Release build in build/release.
set -euo pipefail
build=build/release
# Registers and scripts live in memory where the machine offers it, so that the disk's
# write-back of earlier runs does not enter the figures.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then data=/dev/shm/migrar-bench; else data=$build/bench-data; fi
mkdir -p "$data"
export LC_ALL=C QT_QPA_PLATFORM=offscreen

for lines in 1000 100000 1000000; do
  [ -s "$data/r$lines.txt" ] || "$build/tools/generate-register" --lines "$lines" --seed 1 > "$data/r$lines.txt"
done
[ -s "$data/long.txt" ] || "$build/tools/generate-register" --lines 100000 --seed 1 --long-lines > "$data/long.txt"
big=$data/r1000000.txt

echo "== machine"
echo "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -r)"
echo "register: $(wc -l < "$big") lines, $(($(stat -c %s "$big") / 1024 / 1024)) MiB"

echo "== the core on its own (Google Benchmark)"
"$build/bench/migration_bench" --benchmark_min_time=0.5

echo "== whole processes on the 1,000,000-line register (hyperfine)"
cli=$build/cli/migrar-medicos
hyperfine --warmup 2 --runs 10 --export-markdown "$data/processes.md" \
  -n "cat REGISTER > FILE" "cat $big > $data/cat.out" \
  -n "migrar-medicos -q" "$cli -q -o $data/cli.sql $big" \
  -n "migrar-medicos, progress to /dev/null" "$cli -o $data/cli.sql $big > /dev/null 2>&1" \
  -n "mawk yardstick" "mawk -f bench/yardstick.awk $big > $data/mawk.sql" \
  -n "window run (whole process, offscreen)" "$build/bench/window_bench $big $data/window.sql"
cat "$data/processes.md"

echo "== the window's own run, button press to completion message (seconds, lines in Memo1)"
for lines in 100000 1000000; do
  echo "$lines lines: $("$build/bench/window_bench" "$data/r$lines.txt" "$data/window.sql" 2>/dev/null | cut -d' ' -f1,3)"
done

echo "== peak memory (resident set, KiB)"
for register in "$data/r1000.txt" "$big" "$data/long.txt"; do
  /usr/bin/time -f "migrar-medicos -q $(basename "$register"): %M" "$cli" -q -o "$data/cli.sql" "$register"
done
/usr/bin/time -f "window run r1000000.txt: %M" "$build/bench/window_bench" "$big" "$data/window.sql" > /dev/null
"$cli" -o "$data/cli.sql" "$big" 2>/dev/null > "$data/progress.txt"
echo "progress text: $(($(stat -c %s "$data/progress.txt") / 1024)) KiB"

echo "== the yardstick agrees with migrar-medicos on the 1,000,000-line register"
if cmp -s "$data/mawk.sql" "$data/cli.sql"; then echo "yes: the scripts are identical"; else echo "NO: the scripts differ"; fi
