#!/usr/bin/env bash
# make bench: runs every bench/<area>/run.sh (their full output is shown and kept in
# $FND_BUILD/bench/<area>.log), then prints one table: each figure beside the reference
# measured in the same run, and their ratio. Prints figures only; it passes or fails nothing.
#   bench/run.sh                  every benchmark
#   FND_BENCH="cpu report" ...    only these
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export FND_ROOT=${FND_ROOT:-$(cd "$here/.." && pwd)}
export FND_BUILD=${FND_BUILD:-build}
logs="$FND_ROOT/$FND_BUILD/bench"
mkdir -p "$logs"

areas=()
for script in "$here"/*/run.sh; do
  area=$(basename "$(dirname "$script")")
  if [ -n "${FND_BENCH:-}" ] && ! grep -qw -- "$area" <<<"$FND_BENCH"; then continue; fi
  areas+=("$area")
  echo "=== bench/$area"
  bash "$script" 2>&1 | tee "$logs/$area.log"
done

# The rows of the table, read from each benchmark's own lines:
#   figure|value|reference|reference value
rows=()
row() { rows+=("$1|$2|$3|$4"); }
field() {  # log awk-program
  [ -f "$1" ] && awk "$2" "$1" | head -1
}
for area in "${areas[@]}"; do
  log="$logs/$area.log"
  case "$area" in
    cpu)
      w=$(field "$log" '/component IntSpeed under Wine/ { sub(/.*under Wine +/, ""); print $1 }')
      n32=$(field "$log" '/native 32-bit \(same code/ { sub(/.*level\) +/, ""); print $1 }')
      n64=$(field "$log" '/native 64-bit \(same code/ { sub(/.*level\) +/, ""); print $1 }')
      p=$(field "$log" '/plain Win32 program under Wine/ { sub(/.*under Wine +/, ""); print $1 }')
      if [ -n "$n32" ]; then row "cpu IntSpeed (k/s)" "$w" "native 32-bit" "$n32"; else row "cpu IntSpeed (k/s)" "$w" "native 64-bit" "$n64"; fi
      row "cpu IntSpeed (k/s)" "$w" "plain Win32 program" "$p"
      tsc=$(field "$log" '/host TSC/ { for (i = 1; i <= NF; i++) if ($i == "MHz") { print $(i - 1); exit } }')
      clk=$(field "$log" '/ClockFrequency:/ { for (i = 1; i <= NF; i++) if ($i == "ClockFrequency:") print $(i + 1) }')
      row "cpu ClockFrequency (MHz)" "$clk" "host TSC" "$tsc"
      ;;
    memory)
      for phase in read write copy; do
        line=$(field "$log" "\$1 == \"$phase\" && NF == 4 { print \$2, \$3 }")
        row "memory $phase (MB/s)" "${line% *}" "native kernels" "${line#* }"
      done
      ;;
    disk)
      for test in cached uncached; do
        line=$(field "$log" "\$1 == \"$test\" && NF == 4 { print \$2, \$3 }")
        row "disk $test (MB/s)" "${line% *}" "fio, same pattern" "${line#* }"
      done
      ;;
    smbios)
      # Best first query and best bare start over the runs, microseconds.
      first=$(grep -o 'first.us=[0-9]*' "$log" | cut -d= -f2 | sort -n | head -1)
      spawn=$(grep -o 'spawn.us=[0-9]*' "$log" | cut -d= -f2 | sort -n | head -1)
      row "smbios first query (us)" "$first" "process start" "$spawn"
      ;;
    video)
      # Each drawing test beside the raw blit of the whole client area, then VidSpeed beside
      # the same code linked into a plain program.
      blt=$(field "$log" '/^raw BitBlt/ { print $NF }')
      while read -r test rate; do
        row "video $test (Mpx/s)" "$rate" "raw BitBlt" "$blt"
      done < <(awk '/^test +rate/ { on = 1; next } /^raw / { on = 0 } on && NF == 4 { print $1, $2 }' "$log")
      score=$(field "$log" '/^score of the linked-in code/ { sub(/.*linked-in code: /, ""); sub(/;.*/, ""); print }')
      vid=$(field "$log" '/VidSpeed through COM/ { sub(/.*through COM: /, ""); print $1 }')
      row "video VidSpeed" "$vid" "linked-in code" "$score"
      ;;
    report)
      b=$(field "$log" '/^bare start +[0-9]/ { print $3 }')
      q=$(field "$log" '/^quick report +[0-9]/ { print $3 }')
      row "quick report (s)" "$q" "bare wine start" "$b"
      l=$(field "$log" '/^bare\+libraries +[0-9]/ { print $2 }')
      [ -n "$l" ] && row "quick report (s)" "$q" "bare start, its libs" "$l"
      sq=$(field "$log" '/^server busy/ { print $5 }')
      sb=$(field "$log" '/^server busy/ { print $8 }')
      [ -n "$sq" ] && row "  Wine server busy (s)" "$sq" "its bare start" "$sb"
      # Where one quick report's time went, each phase beside the bare start.
      while IFS='|' read -r phase t; do
        row "  $phase (s)" "$t" "bare wine start" "$b"
      done < <(awk '/^profile / { t = $NF; $1 = ""; $NF = ""; gsub(/^ +| +$/, ""); print $0 "|" t }' "$log")
      # Each step of a full report beside the duration its progress line announced.
      while read -r _ step t _ announced; do
        row "step $step (s)" "$t" "announced" "$announced"
      done < <(grep '^step ' "$log")
      ;;
    *)
      # Other benchmarks state their rows themselves: "row <figure>|<value>|<reference>|<value>".
      while IFS= read -r line; do rows+=("$area ${line#row }"); done < <(grep '^row ' "$log")
      ;;
  esac
done

echo
echo "=== bench: every figure beside its reference from the same run"
printf '%-32s %12s   %-20s %12s %8s\n' figure value reference value ratio
for r in "${rows[@]}"; do
  IFS='|' read -r name value ref refValue <<<"$r"
  ratio=$(awk -v a="$value" -v b="$refValue" 'BEGIN { if (a != "" && b + 0 > 0) printf "%.3f", a / b; else print "-" }')
  printf '%-32s %12s   %-20s %12s %8s\n' "$name" "${value:--}" "$ref" "${refValue:--}" "$ratio"
done
