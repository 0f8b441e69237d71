#!/usr/bin/env bash
# Finishing-step benchmark on a 500-page text PDF: watermark alone, edit
# password alone, one signature, five signatures; plus the bare start-up of
# the Python interpreter with and without pyHanko, to tell process start-up
# from work.
#
#   bench/finishing.sh [BUILD_DIR] [PAGES]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
pages=${2:-500}
cmake --build "$build" --target makebenchpdf benchfinishing >/dev/null
work=$(mktemp -d /tmp/tessaro-bench-finishing-XXXXXX)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$work/home"
mkdir -p "$HOME"
export TESSARO_BENCH_PFX_PASSWORD=bench-pfx
"$build/bench/makebenchpdf" text "$work/doc.pdf" "$pages"
"$build/bench/makebenchpdf" seal "$work/seal.png" 0
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" \
  -days 2 -subj "/CN=Bench" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.pfx" \
  -passout env:TESSARO_BENCH_PFX_PASSWORD
bf="$build/bench/benchfinishing"
hyperfine --warmup 1 --runs 5 \
  -n "python3 start-up" "python3 -c pass" \
  -n "python3 + pyhanko import" "python3 -c 'import pyhanko.sign, pyhanko.stamp, PIL.Image'" \
  -n "qpdf --stream-data=preserve (floor)" "qpdf --stream-data=preserve '$work/doc.pdf' '$work/floor.pdf'" \
  -n "watermark" "'$bf' watermark '$work/doc.pdf' '$work/wm.pdf' >/dev/null" \
  -n "password" "'$bf' password '$work/doc.pdf' '$work/pw.pdf' >/dev/null" \
  -n "1 signature" "'$bf' sign '$work/doc.pdf' 1 '$work/cert.pfx' '$work/seal.png' >/dev/null" \
  -n "5 signatures" "'$bf' sign '$work/doc.pdf' 5 '$work/cert.pfx' '$work/seal.png' >/dev/null"
