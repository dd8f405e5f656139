#!/usr/bin/env bash
# Agreement of vbfmt with the authors of real Visual Basic code: for each
# folder of a collection of code bases, how many code lines get back their
# authors' indentation after it was stripped (with the options that fit the
# folder, and with the style vbfmt --infer finds), and how many lines
# --keep-file-style keeps as they are and puts back after every seventh was
# spoilt; and how many files vbfmt --check lists with the .editorconfig
# section vbfmt --infer prints for the folder (alone, and with
# vbfmt_keep_file_style = true), and how many of those it lists for blanks
# at line ends or on blank lines alone. Prints a table and says which
# target, if any, was missed:
#   restore at least 97 % in every folder, no file refused;
#   the inferred style within half a point of the folder's options;
#   keep at least 99 % and repair at least 97 % over all folders;
#   no file listed for blanks alone, in any folder.
#
# Usage: bench/agreement.sh [COLLECTION]   (default: ../shared/vbcode)
# Needs: cmake, ninja, g++.
set -euo pipefail
cd "$(dirname "$0")/.."
collection=${1:-../shared/vbcode}
[ -d "$collection" ] || { echo "bench/agreement.sh: no folder $collection" >&2; exit 2; }

cmake --preset default >/dev/null
cmake --build --preset default --target vbagree >/dev/null
vbagree=$PWD/build/bench/vbagree

# The house style of each code base, as its authors indent it.
declare -A styles=(
  [VBA-tools__VBA-JSON]="--directives=column1"
  [VBA-tools__VBA-Web]="--directives=column1"
  [cristianbuse__VBA-ArrayTools]="--directives=indent"
  [Kr00l__VBCCR]="--directives=flat --no-indent-procedure-body --no-indent-with --indent-case"
)

failures=0
miss() { echo "    MISSED  $*"; failures=$((failures + 1)); }
percent() { awk "BEGIN {printf \"%.2f\", $2 == 0 ? 100 : 100 * $1 / $2}"; }

printf '%-30s %6s %8s %8s %9s %8s %8s %7s %7s\n' folder files lines restore inferred keep repair listed blanks
totals=(0 0 0 0 0 0 0 0 0 0 0 0)
for folder in "$collection"/*/; do
  name=$(basename "$folder")
  # shellcheck disable=SC2086 # the options are words
  read -r -a given < <("$vbagree" ${styles[$name]:-} "$folder" | awk '/^counts/ {$1 = ""; print}')
  read -r -a inferred < <("$vbagree" --infer "$folder" | awk '/^counts/ {$1 = ""; print}')
  restore=$(percent "${given[3]}" "${given[2]}")
  restoreInferred=$(percent "${inferred[3]}" "${inferred[2]}")
  # listed and blanks: with the inferred section / with it and vbfmt_keep_file_style = true.
  printf '%-30s %6s %8s %7s%% %8s%% %7s%% %7s%% %7s %7s\n' "$name" "${given[0]}" "${given[2]}" "$restore" \
    "$restoreInferred" "$(percent "${given[5]}" "${given[4]}")" "$(percent "${given[7]}" "${given[6]}")" \
    "${given[8]}/${given[10]}" "${given[9]}/${given[11]}"
  awk "BEGIN {exit !($restore >= 97)}" || miss "$name: restore $restore % < 97 %"
  ((given[1] == 0)) || miss "$name: ${given[1]} file(s) refused"
  awk "BEGIN {exit !($restoreInferred >= $restore - 0.5)}" || miss "$name: inferred style $restoreInferred % < $restore % - 0.5"
  ((given[9] == 0 && given[11] == 0)) || miss "$name: files listed for blanks alone: ${given[9]}/${given[11]}"
  for i in "${!totals[@]}"; do totals[i]=$((totals[i] + given[i])); done
done
keep=$(percent "${totals[5]}" "${totals[4]}")
repair=$(percent "${totals[7]}" "${totals[6]}")
printf '%-30s %6s %8s %7s%% %9s %7s%% %7s%% %7s %7s\n' total "${totals[0]}" "${totals[2]}" \
  "$(percent "${totals[3]}" "${totals[2]}")" "" "$keep" "$repair" "${totals[8]}/${totals[10]}" \
  "${totals[9]}/${totals[11]}"
awk "BEGIN {exit !($keep >= 99)}" || miss "keep $keep % < 99 %"
awk "BEGIN {exit !($repair >= 97)}" || miss "repair $repair % < 97 %"
if ((failures)); then
  echo "== $failures target(s) missed"
  exit 1
fi
echo "== every target met"
