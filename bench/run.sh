#!/usr/bin/env bash
# Whole-process benchmarks of both programs.
# vbindent: time and peak memory on generated VB code against two
# references that read and write the same file (a plain byte copy with tr,
# a trivial line filter with sed), instructions per byte under callgrind,
# growth with size, and hostile input shapes.
# vbfmt: time and peak memory on a generated 100 MB file against the tr
# copy; on a tree of 20 copies of a collection of real code, --check
# against reading every file with cat, and -i against cp -r and against
# the write-and-rename floor (bench/rewrite_floor.cpp: each file rewritten
# through a new file renamed over it, and nothing else).
# vbfmt --lsp: formatting a 1 MB module through the server against the
# command line on the same text, and a keystroke's didChange with its
# diagnostics in a module of 10,000 lines (bench/lsp_bench.cpp).
# vbfmt on Office documents: for each shared workbook, --check on it
# against --check on a folder of its modules as --extract writes them.
# vbfmt --case-from: on 20 copies of the collection committed in a git
# repository, with one line in ten put in lower case (lines without a
# string, a comment or a byte past ASCII: the VB editor respells names), -i --case-from=HEAD
# against -i; and that the letters came back exactly.
# Both formatters alone under Google Benchmark.
#
# Usage: bench/run.sh [--runs N] [--reference BINARY] [--collection DIR]
#                     [--office DIR] [--only-office] [--only-case-from]
#   --runs N            timed runs of each command, alternating (default 7)
#   --reference BINARY  another vbindent build whose report on the 100 MB
#                       input must be byte-identical
#   --collection DIR    the real code the tree is made of (default
#                       ../shared/vbcode; without it the tree is skipped)
#   --office DIR        the workbooks (*.xlsm) the document benchmark reads
#                       (default ../shared/office; without it, skipped)
#   --only-office       run the document benchmark alone
#   --only-case-from    run the --case-from benchmark alone
# Needs: cmake, ninja, g++, libbenchmark-dev, libeditorconfig-dev,
# valgrind, GNU time, git.
# Work files go to $VBINDENT_BENCH_DIR (default: build-bench/work).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=7
reference=""
collection=$root/../shared/vbcode
office=$root/../shared/office
onlyOffice=0
onlyCaseFrom=0
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --reference) reference=$(realpath "$2"); shift 2 ;;
    --collection) collection=$(realpath "$2"); shift 2 ;;
    --office) office=$(realpath "$2"); shift 2 ;;
    --only-office) onlyOffice=1; shift ;;
    --only-case-from) onlyCaseFrom=1; shift ;;
    *)
      echo "usage: bench/run.sh [--runs N] [--reference BINARY] [--collection DIR] [--office DIR] [--only-office] [--only-case-from]" >&2
      exit 2
      ;;
  esac
done
((runs >= 5)) || { echo "bench/run.sh: --runs must be at least 5" >&2; exit 2; }

cmake --preset bench >/dev/null
if ((onlyOffice || onlyCaseFrom)); then
  cmake --build --preset bench --target vbfmt >/dev/null
else
  cmake --build --preset bench >/dev/null
fi
vbindent=$root/build-bench/vbindent
vbfmt=$root/build-bench/vbfmt
vbgen=$root/build-bench/bench/vbgen
work=${VBINDENT_BENCH_DIR:-$root/build-bench/work}
mkdir -p "$work"
cd "$work"

failures=0
verdict() {  # verdict NAME OK(0/1)
  if [ "$2" = 1 ]; then echo "    PASS  $1"; else echo "    FAIL  $1"; failures=$((failures + 1)); fi
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
calc() { awk "BEGIN {print $*}"; }
is() { awk "BEGIN {exit !($*)}" && echo 1 || echo 0; }

# run NAME: one timed run of command NAME on ./in.txt; prints "seconds peak_kib".
run() {
  local start end
  start=$EPOCHREALTIME
  case "$1" in
    vbindent) /usr/bin/time -f %M -o rss "$vbindent" ;;
    vbfmt) /usr/bin/time -f %M -o rss "$vbfmt" in.txt >out.txt ;;
    tr) /usr/bin/time -f %M -o rss tr -d '\000' <in.txt >out.txt ;;
    sed) /usr/bin/time -f %M -o rss sed 's/^[ \t]*//' in.txt >out.txt ;;
  esac
  end=$EPOCHREALTIME
  echo "$(calc "$end - $start") $(tail -n 1 rss)"
}

# Times TOOL (vbindent or vbfmt, default vbindent), tr and sed on
# ./in.txt, alternating, and sets the medians t_<name>, m_<name> (KiB) and
# the median paired ratios r_tr and r_sed of TOOL against the references.
compare() {
  local tool=${1:-vbindent}
  local i name result
  declare -A times=() peaks=()
  local ratios_tr="" ratios_sed=""
  cat in.txt >/dev/null  # into the page cache
  run "$tool" >/dev/null
  for ((i = 0; i < runs; i++)); do
    declare -A now=()
    for name in "$tool" tr sed; do
      result=$(run "$name")
      now[$name]=${result% *}
      times[$name]+="${result% *} "
      peaks[$name]+="${result#* } "
    done
    ratios_tr+="$(calc "${now[$tool]} / ${now[tr]}") "
    ratios_sed+="$(calc "${now[$tool]} / ${now[sed]}") "
  done
  for name in "$tool" tr sed; do
    printf -v "t_$name" '%s' "$(tr ' ' '\n' <<<"${times[$name]}" | grep . | median)"
    printf -v "m_$name" '%s' "$(tr ' ' '\n' <<<"${peaks[$name]}" | grep . | median)"
  done
  r_tr=$(tr ' ' '\n' <<<"$ratios_tr" | grep . | median)
  r_sed=$(tr ' ' '\n' <<<"$ratios_sed" | grep . | median)
}

# Times COMMAND A and COMMAND B (each a function name), alternating, each
# run after SETUP (a function, not timed); sets the medians t_a and t_b
# and the median paired ratio r_ab.
pair() {
  local setup=$1 a=$2 b=$3 i start end ta tb
  local times_a="" times_b="" ratios=""
  for ((i = 0; i < runs; i++)); do
    "$setup"
    start=$EPOCHREALTIME; "$a"; end=$EPOCHREALTIME; ta=$(calc "$end - $start")
    "$setup"
    start=$EPOCHREALTIME; "$b"; end=$EPOCHREALTIME; tb=$(calc "$end - $start")
    times_a+="$ta "; times_b+="$tb "; ratios+="$(calc "$ta / $tb") "
  done
  t_a=$(tr ' ' '\n' <<<"$times_a" | grep . | median)
  t_b=$(tr ' ' '\n' <<<"$times_b" | grep . | median)
  r_ab=$(tr ' ' '\n' <<<"$ratios" | grep . | median)
}

mib() { calc "$1 / 1048576"; }
bytes() { stat -c %s "$1"; }

# Each shared workbook: --check on the document against --check on a
# folder of its modules extracted to files, the same text formatted the
# same way, so that the ratio is what reading the document costs. The
# runs take some milliseconds each: three times as many pairs as elsewhere.
officeBench() {
  local runs=$((runs * 3)) doc name modules
  if [ ! -d "$office" ]; then
    echo "== vbfmt: no workbooks at $office; the document benchmark is skipped"
    return
  fi
  echo "== vbfmt: --check on each workbook in $(basename "$office") against --check on its extracted modules ($runs alternating runs each, medians)"
  none() { :; }
  checkDocument() { "$vbfmt" --check "$doc" >/dev/null 2>&1 || true; }
  checkModules() { "$vbfmt" --check "$modules" >/dev/null 2>&1 || true; }
  for doc in "$office"/*.xlsm; do
    name=$(basename "$doc" .xlsm)
    modules=$work/modules-$name
    rm -rf "$modules"
    "$vbfmt" --extract "$modules" "$doc"
    pair none checkDocument checkModules
    printf '    %-22s %3d modules  --check document %6.1f ms   modules %6.1f ms   ratio %.2f\n' "$name" \
      "$(find "$modules" -type f | wc -l)" "$(calc "$t_a * 1000")" "$(calc "$t_b * 1000")" "$r_ab"
    verdict "$name: --check on the workbook at most 2 x on its modules ($(printf %.2f "$r_ab"))" "$(is "$r_ab <= 2")"
    rm -rf "$modules"
  done
}

# 20 copies of the collection committed in a git repository, and a copy
# of its work tree with every tenth line that holds no string or comment in
# lower case: -i --case-from=HEAD on the noisy tree against -i on it, each
# after the noisy files are put back. After the last run the tree must be
# the committed one formatted: every letter back, nothing else changed.
caseFromBench() {
  if [ ! -d "$collection" ]; then
    echo "== vbfmt: no collection at $collection; the --case-from benchmark is skipped"
    return
  fi
  rm -rf history noisy expected
  mkdir history
  for i in $(seq -w 1 20); do cp -r "$collection" "history/copy$i"; done
  chmod -R u+w history
  git -C history init -q
  git -C history add -A
  git -C history -c user.name=bench -c user.email=bench@localhost commit -q -m collection
  cp -r history expected
  rm -rf expected/.git
  "$vbfmt" -i expected || true
  cp -r history noisy
  rm -rf noisy/.git
  # Lines with a string, a comment (' or Rem) or a byte past ASCII stay.
  find noisy -type f \( -iname '*.bas' -o -iname '*.cls' -o -iname '*.frm' -o -iname '*.ctl' -o -iname '*.dsr' \
    -o -iname '*.dob' -o -iname '*.pag' \) -exec env LC_ALL=C sed -i "0~10 {/[\"'\x80-\xff]\|\b[Rr][Ee][Mm]\b/! s/.*/\L&/}" {} +
  echo "== vbfmt: -i --case-from=HEAD against -i, $(find noisy -type f | wc -l) files in a git repository, one line in ten in lower case ($runs alternating runs each, medians)"
  putNoiseBack() { cp -r noisy/. history/; }
  inPlace() { "$vbfmt" -i history >/dev/null 2>&1 || true; }
  inPlaceCaseFrom() { "$vbfmt" -i --case-from=HEAD history >/dev/null 2>&1 || true; }
  pair putNoiseBack inPlaceCaseFrom inPlace
  printf '    vbfmt -i --case-from=HEAD %.3f s   vbfmt -i %.3f s   ratio %.2f\n' "$t_a" "$t_b" "$r_ab"
  verdict "-i --case-from=HEAD at most 2 x -i ($(printf %.2f "$r_ab"))" "$(is "$r_ab <= 2")"
  putNoiseBack
  inPlaceCaseFrom
  verdict "every letter given back, nothing else changed" \
    "$(diff -r -q -x .git history expected >/dev/null && echo 1 || echo 0)"
  rm -rf history noisy expected
}

if ((onlyCaseFrom)); then
  caseFromBench
  if ((failures)); then
    echo "== $failures target(s) missed"
    exit 1
  fi
  echo "== every target met"
  exit 0
fi

if ((onlyOffice)); then
  officeBench
  if ((failures)); then
    echo "== $failures target(s) missed"
    exit 1
  fi
  echo "== every target met"
  exit 0
fi

echo "== machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo)"

echo "== generated code, 100 MB, seed 1 ($runs alternating runs each, medians)"
"$vbgen" 100000000 1 >in.txt
size100=$(bytes in.txt)
compare
t100=$t_vbindent
printf '    %-9s %8.3f s  %8.1f MiB peak\n' vbindent "$t_vbindent" "$(calc "$m_vbindent / 1024")" \
  tr "$t_tr" "$(calc "$m_tr / 1024")" sed "$t_sed" "$(calc "$m_sed / 1024")"
printf '    vbindent / tr  %.2f   vbindent / sed  %.2f   (medians of paired ratios)\n' "$r_tr" "$r_sed"
bound=$(calc "2.2 * $size100 / 1024 + 16384")
verdict "time at most 3 x tr ($(printf %.2f "$r_tr"))" "$(is "$r_tr <= 3")"
verdict "time at most 0.8 x sed ($(printf %.2f "$r_sed"))" "$(is "$r_sed <= 0.8")"
verdict "peak memory at most 2.2 x input + 16 MiB ($(printf %.0f "$(calc "$m_vbindent / 1024")") <= $(printf %.0f "$(calc "$bound / 1024")") MiB)" \
  "$(is "$m_vbindent <= $bound")"
if [ -n "$reference" ]; then
  "$vbindent" && mv out.txt ours.txt
  "$reference" && mv out.txt theirs.txt
  verdict "report identical to $reference" "$(cmp -s ours.txt theirs.txt && echo 1 || echo 0)"
  rm -f ours.txt theirs.txt
fi

echo "== growth with size: 10 MB against 100 MB"
"$vbgen" 10000000 1 >in.txt
compare
printf '    10 MB: %.3f s   100 MB: %.3f s   ratio %.2f\n' "$t_vbindent" "$t100" "$(calc "$t100 / $t_vbindent")"
verdict "100 MB takes at most 11 x 10 MB" "$(is "$t100 <= 11 * $t_vbindent")"

echo "== instructions per input byte (callgrind, 5 MB)"
"$vbgen" 5000000 1 >in.txt
instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$vbindent" 2>&1 |
  awk '/Collected/ {gsub(",", "", $NF); print $NF}')
per_byte=$(calc "$instructions / $(bytes in.txt)")
printf '    %s instructions for %s bytes: %.1f per byte\n' "$instructions" "$(bytes in.txt)" "$per_byte"
verdict "at most 30 instructions per byte" "$(is "$per_byte <= 30")"

echo "== hostile shapes (each at full and half size, medians of 5: time ratio, peak memory)"
shape() {  # shape NAME BYTES: writes ./in.txt
  set +o pipefail  # yes and tr end on a broken pipe
  case "$1" in
    long-line) yes 'x  =  a + "b  c" & d  ' | tr -d '\n' | head -c "$2" ;;
    empty-lines) head -c "$2" /dev/zero | tr '\0' '\n' ;;
    continued) yes 'x = a + _' | head -c "$2" ;;
    quotes) head -c "$2" /dev/zero | tr '\0' '"' ;;
    crs) head -c "$2" /dev/zero | tr '\0' '\r' ;;
  esac >in.txt
  set -o pipefail
}
for entry in long-line:50000000 empty-lines:10000000 continued:5000000 quotes:1000000 crs:20000000; do
  name=${entry%%:*}
  size=${entry#*:}
  shape "$name" $((size / 2))
  half=$(for ((i = 0; i < 5; i++)); do run vbindent; done | awk '{print $1}' | median)
  shape "$name" "$size"
  full=$(for ((i = 0; i < 5; i++)); do run vbindent; done | sort -g | awk 'NR == 3')
  t=${full% *}
  peak=${full#* }
  limit=$(calc "2.2 * $size / 1024 + 16384")
  printf '    %-12s %6.1f MB  %7.3f s  (half size %.3f s, ratio %.2f)  %7.1f MiB peak\n' "$name" "$(calc "$size / 1e6")" \
    "$t" "$half" "$(calc "$t / ($half > 0.001 ? $half : 0.001)")" "$(calc "$peak / 1024")"
  verdict "$name: linear (full size within 2.5 x half size + 10 ms)" "$(is "$t <= 2.5 * $half + 0.01")"
  verdict "$name: peak memory within 2.2 x input + 16 MiB" "$(is "$peak <= $limit")"
done

echo "== vbfmt: generated code, 100 MB, seed 1, comments never continued ($runs alternating runs each, medians)"
"$vbgen" 100000000 1 --strict >in.txt
size100=$(bytes in.txt)
compare vbfmt
printf '    %-9s %8.3f s  %8.1f MiB peak\n' vbfmt "$t_vbfmt" "$(calc "$m_vbfmt / 1024")" tr "$t_tr" "$(calc "$m_tr / 1024")"
printf '    vbfmt / tr  %.2f   (median of paired ratios)\n' "$r_tr"
bound=$(calc "2.2 * $size100 / 1024 + 16384")
verdict "time at most 3 x tr ($(printf %.2f "$r_tr"))" "$(is "$r_tr <= 3")"
verdict "peak memory at most 2.2 x input + 16 MiB ($(printf %.0f "$(calc "$m_vbfmt / 1024")") <= $(printf %.0f "$(calc "$bound / 1024")") MiB)" \
  "$(is "$m_vbfmt <= $bound")"

if [ -d "$collection" ]; then
  echo "== vbfmt: a tree of 20 copies of $(basename "$collection") ($runs alternating runs each, medians)"
  rm -rf tree stripped fresh copy
  mkdir tree
  for i in $(seq -w 1 20); do cp -r "$collection" "tree/copy$i"; done
  chmod -R u+w tree
  # A copy in which every source file changes: its indentation stripped.
  cp -r tree stripped
  find stripped -type f -exec sed -i 's/^[ \t]*//' {} +
  echo "    $(find tree -type f | wc -l) files, $(du -sm tree | cut -f1) MB"
  none() { :; }
  check() { "$vbfmt" --check tree >/dev/null || true; }
  readAll() { find tree -type f -exec cat {} + >/dev/null; }
  pair none check readAll
  printf '    vbfmt --check %.3f s   find -exec cat %.3f s   ratio %.2f\n' "$t_a" "$t_b" "$r_ab"
  verdict "--check at most 1.5 x reading every file ($(printf %.2f "$r_ab"))" "$(is "$r_ab <= 1.5")"
  freshCopy() { rm -rf fresh copy; cp -r stripped fresh; }
  inPlace() { "$vbfmt" -i fresh; }
  copyTree() { cp -r stripped copy; }
  rewriteFloor() { "$root/build-bench/bench/rewrite_floor" fresh; }
  pair freshCopy inPlace copyTree
  printf '    vbfmt -i %.3f s   cp -r %.3f s   ratio %.2f\n' "$t_a" "$t_b" "$r_ab"
  verdict "-i at most 2 x cp -r ($(printf %.2f "$r_ab"))" "$(is "$r_ab <= 2")"
  pair freshCopy inPlace rewriteFloor
  printf '    vbfmt -i %.3f s   write-and-rename floor %.3f s   ratio %.2f\n' "$t_a" "$t_b" "$r_ab"
  verdict "-i at most 1.5 x the write-and-rename floor ($(printf %.2f "$r_ab"))" "$(is "$r_ab <= 1.5")"
  rm -rf tree stripped fresh copy
else
  echo "== vbfmt: no collection at $collection; the tree benchmarks are skipped"
fi

officeBench
caseFromBench

echo "== vbfmt --lsp through pipes ($runs alternating runs each, medians; 201 keystrokes)"
"$root/build-bench/bench/lsp_bench" "$vbfmt" "$runs" 201 >lsp
figure() { awk -v name="$1" '$1 == name {print $2}' lsp; }
for doc in unformatted formatted; do
  printf '    %-11s 1 MB module, %s lines, %s edits (%s bytes of response): server %.1f ms, command line %.1f ms, ratio %.2f\n' \
    "$doc" "$(figure ${doc}_lines)" "$(figure ${doc}_edits)" "$(figure ${doc}_response_bytes)" \
    "$(figure ${doc}_server_ms)" "$(figure ${doc}_cli_ms)" "$(figure ${doc}_ratio)"
  verdict "formatting the $doc module within 1.5 x the command line ($(figure ${doc}_ratio))" \
    "$(is "$(figure ${doc}_ratio) <= 1.5")"
done
printf '    a keystroke in a module of %s lines: didChange to its diagnostics %.2f ms median, %.2f ms at the 90th percentile\n' \
  "$(figure keystroke_lines)" "$(figure keystroke_ms_median)" "$(figure keystroke_ms_p90)"
verdict "a keystroke and its diagnostics within 5 ms, median ($(figure keystroke_ms_median) ms)" \
  "$(is "$(figure keystroke_ms_median) <= 5")"
rm -f lsp

echo "== formatCode and formatSource alone (Google Benchmark)"
"$root/build-bench/bench/format_bench" --benchmark_min_time=0.5 2>/dev/null | grep -E '^BM_' | tee benchmarks
sourceSpeed=$(awk '/^BM_FormatSource\/8388608/ {for (i = 1; i <= NF; i++) if ($i ~ /bytes_per_second/) {sub("bytes_per_second=", "", $i); print $i + 0}}' benchmarks)
verdict "formatSource at least 150 MB/s on 8 MB (${sourceSpeed} MiB/s)" "$(is "${sourceSpeed:-0} * 1.048576 >= 150")"
rm -f benchmarks

rm -f in.txt out.txt rss
if ((failures)); then
  echo "== $failures target(s) missed"
  exit 1
fi
echo "== every target met"
