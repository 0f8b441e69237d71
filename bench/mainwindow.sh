#!/usr/bin/env bash
# Main-window benchmark (offscreen): importing a large PDF (page count by
# QPDF) and showing the window with a long document list and seal library.
#
#   bench/mainwindow.sh [BUILD_DIR] [PAGES] [DOCUMENTS] [SEALS]
#
# Needs hyperfine. Prints the hyperfine table and peak memory (/usr/bin/time -v).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
pages=${2:-500}
documents=${3:-2000}
seals=${4:-200}
cmake --build "$build" --target benchmainwindow makebenchpdf >/dev/null
work=$(mktemp -d /tmp/tessaro-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
for kind in text image; do
  "$build/bench/makebenchpdf" "$kind" "$work/$kind.pdf" "$pages" >/dev/null
done
mkdir -p "$work/home-import" "$work/home-load"
# Fill the store once, so the timed runs only load and paint.
HOME="$work/home-load" "$build/bench/benchmainwindow" load "$documents" "$seals" >/dev/null
hyperfine --warmup 1 --runs 10 \
  -n "import $pages-page text PDF" "HOME='$work/home-import' '$build/bench/benchmainwindow' import '$work/text.pdf' >/dev/null" \
  -n "import $pages-page image PDF" "HOME='$work/home-import' '$build/bench/benchmainwindow' import '$work/image.pdf' >/dev/null" \
  -n "show window: $documents documents, $seals seals" "HOME='$work/home-load' '$build/bench/benchmainwindow' load $documents $seals >/dev/null"
for what in "import $work/image.pdf" "load $documents $seals"; do
  peak=$( { HOME="$work/home-load" /usr/bin/time -v "$build/bench/benchmainwindow" $what >/dev/null; } 2>&1 \
          | sed -n 's/.*Maximum resident set size (kbytes): //p')
  echo "peak memory, ${what%% *}: $peak KiB"
done
