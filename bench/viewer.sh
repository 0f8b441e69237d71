#!/usr/bin/env bash
# Viewer benchmark: a 2000-page text document and a 300-page scanned-image
# document, each opened in the viewer (offscreen, window 1000 x 650):
# time to the first painted page, scrolling from page 1 to the last page
# one viewport height per frame (longest and 99th-percentile frame, frames
# that showed a page before its image was ready), time until the last page
# is painted once scrolling stops, rendered pages kept, and peak memory
# (/usr/bin/time -v). A second pass adds a placed seal and a cross-page
# run over every page and reports what storing the run costs.
#
#   bench/viewer.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
cmake --build "$build" --target benchviewer makebenchpdf >/dev/null
work=$(mktemp -d /tmp/tessaro-viewer-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

"$build/bench/makebenchpdf" seal "$work/seal.png" 0
"$build/bench/makebenchpdf" text "$work/text.pdf" 2000
"$build/bench/makebenchpdf" image "$work/image.pdf" 300

measure() { # name, doc, extra arguments
  local name=$1 doc=$2; shift 2
  for run in $(seq "$runs"); do
    home="$work/home-$name-$run"
    mkdir -p "$home"
    out=$( { HOME="$home" /usr/bin/time -v "$build/bench/benchviewer" "$doc" "$@" 2>&1; } )
    peak=$(awk -F': ' '/Maximum resident/ {printf "%.0f", $2 / 1024}' <<<"$out")
    line=$(grep -E '^[a-z_0-9]+: ' <<<"$out" | tr '\n' ' ')
    echo "$name run $run: $line peak_rss_mib: $peak"
  done
}

echo "== 2000-page text document ($(du -k "$work/text.pdf" | cut -f1) KiB)"
measure text "$work/text.pdf"
echo "== 300-page scanned-image document ($(du -k "$work/image.pdf" | cut -f1) KiB)"
measure image "$work/image.pdf"
echo "== with a seal on pages 1-3 and a cross-page run over every page"
runs=1 measure text-seals "$work/text.pdf" "$work/seal.png"
runs=1 measure image-seals "$work/image.pdf" "$work/seal.png"
