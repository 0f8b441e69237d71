#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 root (debootstrap,
# minbase) and starts tessaro there as an ordinary user under Xvfb with two
# PDF files on its command line; prints the window title and the import
# lines and leaves a screenshot in the root's /tmp/clean-shot.png.
#
#   packaging/verify-deb.sh build/tessaro_*.deb [ROOT]      (as root)
set -euo pipefail
deb=$(readlink -f "$1")
root=${2:-/tmp/tessaro-clean-root}
here=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$root/bin/bash" ] || debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
cp "$deb" "$root/tmp/tessaro.deb"
cp /etc/resolv.conf "$root/etc/"
mkdir -p "$root/tmp/sample"
"$here/build/bench/makebenchpdf" text "$root/tmp/sample/采购合同.pdf" 5 >/dev/null
"$here/build/bench/makebenchpdf" text "$root/tmp/sample/报价单.pdf" 2 >/dev/null
chmod -R a+rX "$root/tmp/sample"
cat > "$root/tmp/run.sh" <<'IN'
#!/bin/bash
cd ~
tessaro /tmp/sample/采购合同.pdf /tmp/sample/报价单.pdf > ~/app.log 2>&1 &
pid=$!
sleep 5
xdotool search --name "Tessaro v" getwindowname
import -window root /tmp/clean-shot.png
kill $pid; wait $pid 2>/dev/null || true
grep -E "添加后PDF文件总数|PDF页数" ~/app.log
IN
chmod +x "$root/tmp/run.sh"
mount --bind /proc "$root/proc"
trap 'umount "$root/proc"' EXIT
chroot "$root" /bin/bash -c '
  set -e
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq /tmp/tessaro.deb xvfb xauth xdotool imagemagick >/tmp/apt.log 2>&1 || { tail -20 /tmp/apt.log; exit 1; }
  grep -E "^(Exec|MimeType|Icon)=" /usr/share/applications/tessaro.desktop
  id clerk >/dev/null 2>&1 || useradd -m clerk
  su clerk -c "xvfb-run -a -s \"-screen 0 1280x800x24\" /tmp/run.sh"'
