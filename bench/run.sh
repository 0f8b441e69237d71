#!/usr/bin/env bash
# Stamping benchmark: tessaro-stamp against the floor of rewriting the same
# PDF with QPDF (qpdf --stream-data=preserve), on a 500-page text PDF and a
# 500-page image-heavy PDF, each page carrying a placed seal, a continuous
# batch seal strip and a batch seal.
#
#   bench/run.sh [BUILD_DIR] [PAGES]
#
# Needs hyperfine (apt-get install hyperfine). Prints the hyperfine table,
# output sizes and peak memory (/usr/bin/time -v).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
pages=${2:-500}
cmake --build "$build" --target tessaro-stamp makebenchpdf benchlibrary >/dev/null
work=$(mktemp -d /tmp/tessaro-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

"$build/bench/makebenchpdf" seal "$work/seal.png" 0
for kind in text image; do
  doc="$work/$kind.pdf"
  "$build/bench/makebenchpdf" "$kind" "$doc" "$pages"
  home="$work/home-$kind"
  mkdir -p "$home"
  HOME="$home" "$build/bench/benchlibrary" "$work/seal.png" "$doc" "$pages" >/dev/null
  out="$home/Desktop/Tessaro盖章文件/$kind.pdf"
  echo "== $kind: $(du -k "$doc" | cut -f1) KiB, $pages pages"
  hyperfine --warmup 1 --runs 10 --export-markdown "$work/$kind.md" \
    -n "qpdf --stream-data=preserve" "qpdf --stream-data=preserve '$doc' '$work/floor-$kind.pdf'" \
    -n "tessaro-stamp" "HOME='$home' '$build/tessaro-stamp' '$doc' >/dev/null"
  seal_bytes=$(stat -c %s "$work/seal.png")
  in_bytes=$(stat -c %s "$doc")
  out_bytes=$(stat -c %s "$out")
  echo "sizes: input $in_bytes, seal image $seal_bytes, output $out_bytes bytes" \
       "($(( (out_bytes - in_bytes) * 100 / in_bytes ))% over the input)"
  qpdf --check "$out" >/dev/null && echo "qpdf --check: clean"
  for tool in floor stamp; do
    if [ $tool = floor ]; then cmd=(qpdf --stream-data=preserve "$doc" "$work/floor-$kind.pdf");
    else cmd=(env HOME="$home" "$build/tessaro-stamp" "$doc"); fi
    peak=$( { /usr/bin/time -v "${cmd[@]}" >/dev/null; } 2>&1 | awk -F': ' '/Maximum resident/ {print $2}')
    echo "peak memory ($tool): ${peak} KiB"
  done
done
