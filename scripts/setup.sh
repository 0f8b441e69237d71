#!/usr/bin/env bash
# Installs everything Tessaro needs to build, run and test on Debian 12 (as root).
set -euo pipefail
cd "$(dirname "$0")/.."

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config \
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev \
  libqpdf-dev qpdf libpoppler-qt6-dev poppler-utils \
  libsqlite3-dev libfreetype-dev zlib1g-dev libgtest-dev googletest \
  fonts-wqy-microhei openssl zsh \
  python3 python3-pip python3-venv hyperfine time >/dev/null

# The finishing steps run python3 with pyhanko, pypdf and pillow. Debian's own
# python3 refuses pip installs (externally managed); allow it for this setup.
python3 -m pip install -q -r requirements.txt 2>/dev/null \
  || python3 -m pip install -q --break-system-packages -r requirements.txt
