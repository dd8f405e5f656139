#!/usr/bin/env bash
# Runs the Windows programs under Wine on every file of a folder of real
# Visual Basic code and checks that they give byte for byte what the Linux
# programs give: vbfmt to standard output (with its messages and exit
# status), vbfmt -i on all the files at once, and vbindent's report. Given
# a folder of Office documents too, it sets vbfmt's reading of each against
# the Linux one: --check -v, --diff, standard output, --textconv and the
# files --extract writes.
#
#   tests/wine/compare.sh LINUX_BUILD WINDOWS_BUILD CODE_FOLDER [OFFICE_FOLDER]
#
# e.g. tests/wine/compare.sh build build-windows ../shared/vbcode ../shared/office
# Prints the time each part took under Wine; exits 1 on any difference.
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
code=$(realpath "$3")
office=${4:+$(realpath "$4")}
export WINEDEBUG=-all
wine=$(command -v wine || command -v wine64)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/code"
cp -R "$code/." "$scratch/code/"
chmod -R u+w "$scratch/code"  # a copy of a tree laid read-only
cd "$scratch/code"
mapfile -d '' files < <(find . -type f -print0 | LC_ALL=C sort -z)
echo "== ${#files[@]} files of $code"
differences=0
differ() {
  echo "differs: $*"
  differences=$((differences + 1))
}

# Runs a program and keeps its standard output, error and exit status.
capture() {  # PREFIX COMMAND...
  local prefix=$1
  shift
  local status=0
  "$@" >"$prefix.out" 2>"$prefix.err" || status=$?
  echo "$status" >"$prefix.status"
}

started=$SECONDS
mkdir "$scratch/stdout"
# Wine now and then starts a program that never reaches its first line:
# a run that differs is made once more before it counts.
sameOutput() {
  local part
  for part in out err status; do
    cmp -s "$scratch/stdout/linux.$part" "$scratch/stdout/windows.$part" || return 1
  done
}
for file in "${files[@]}"; do
  capture "$scratch/stdout/linux" "$linux/vbfmt" "$file"
  capture "$scratch/stdout/windows" "$wine" "$windows/vbfmt.exe" "$file"
  sameOutput || capture "$scratch/stdout/windows" "$wine" "$windows/vbfmt.exe" "$file"
  for part in out err status; do
    cmp -s "$scratch/stdout/linux.$part" "$scratch/stdout/windows.$part" || differ "vbfmt $file: standard $part"
  done
done
echo "vbfmt to standard output: $((SECONDS - started)) s"

started=$SECONDS
for system in linux windows; do cp -R "$scratch/code" "$scratch/in-place-$system"; done
(cd "$scratch/in-place-linux" && capture "$scratch/in-place-linux" "$linux/vbfmt" -i "${files[@]}")
(cd "$scratch/in-place-windows" && capture "$scratch/in-place-windows" "$wine" "$windows/vbfmt.exe" -i "${files[@]}")
for part in out err status; do
  cmp -s "$scratch/in-place-linux.$part" "$scratch/in-place-windows.$part" || differ "vbfmt -i: standard $part"
done
diff -r "$scratch/in-place-linux" "$scratch/in-place-windows" >/dev/null || differ "vbfmt -i: the files it wrote"
echo "vbfmt -i on all files: $((SECONDS - started)) s ($(diff -rq "$scratch/code" "$scratch/in-place-windows" | wc -l) files changed)"

started=$SECONDS
mkdir -p "$scratch/vbindent-linux" "$scratch/vbindent-windows"
for file in "${files[@]}"; do
  for system in linux windows; do
    cp "$file" "$scratch/vbindent-$system/in.txt"
    rm -f "$scratch/vbindent-$system/out.txt"
  done
  (cd "$scratch/vbindent-linux" && capture report "$linux/vbindent")
  (cd "$scratch/vbindent-windows" && capture report "$wine" "$windows/vbindent.exe")
  for part in out.txt report.out report.err report.status; do
    cmp -s "$scratch/vbindent-linux/$part" "$scratch/vbindent-windows/$part" || differ "vbindent $file: $part"
  done
done
echo "vbindent: $((SECONDS - started)) s"

if [ -n "$office" ]; then
  started=$SECONDS
  mkdir "$scratch/office"
  cd "$scratch/office"
  mapfile -t documents < <(cd "$office" && find . -maxdepth 1 -type f \( -iname '*.xls*' -o -iname '*.doc*' \
    -o -iname '*.ppt*' \) | LC_ALL=C sort)
  cp "${documents[@]/#/$office/}" .
  for document in "${documents[@]}"; do
    for action in "--check -v" --diff "" --textconv; do
      # shellcheck disable=SC2086  # the action's words are meant to split
      capture "$scratch/stdout/linux" "$linux/vbfmt" $action "$document"
      # shellcheck disable=SC2086
      capture "$scratch/stdout/windows" "$wine" "$windows/vbfmt.exe" $action "$document"
      # shellcheck disable=SC2086
      sameOutput || capture "$scratch/stdout/windows" "$wine" "$windows/vbfmt.exe" $action "$document"
      for part in out err status; do
        cmp -s "$scratch/stdout/linux.$part" "$scratch/stdout/windows.$part" ||
          differ "vbfmt ${action:-(standard output)} $document: standard $part"
      done
    done
    # Each system extracts to the same name, which its messages show, and
    # what it wrote is then moved aside.
    for system in linux windows; do
      if [ $system = linux ]; then program=("$linux/vbfmt"); else program=("$wine" "$windows/vbfmt.exe"); fi
      capture "$scratch/stdout/$system" "${program[@]}" --extract "modules" "$document"
      mkdir -p "$scratch/extract-$system"
      mv modules "$scratch/extract-$system/$document"
    done
    for part in out err status; do
      cmp -s "$scratch/stdout/linux.$part" "$scratch/stdout/windows.$part" || differ "vbfmt --extract $document: standard $part"
    done
  done
  diff -r "$scratch/extract-linux" "$scratch/extract-windows" >/dev/null || differ "vbfmt --extract: the files it wrote"
  echo "vbfmt on ${#documents[@]} Office documents: $((SECONDS - started)) s ($(find "$scratch/extract-windows" -type f | wc -l) modules extracted)"
fi

if ((differences > 0)); then
  echo "== $differences differences between the Linux and the Windows programs"
  exit 1
fi
echo "== the Windows programs under Wine give what the Linux programs give on all ${#files[@]} files${office:+ and ${#documents[@]} Office documents}"
