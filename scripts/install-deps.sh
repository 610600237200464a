#!/usr/bin/env bash
# Installs the Debian packages the program needs to build, run and test, skipping those already present.
set -euo pipefail
PKGS=(build-essential cmake ninja-build pkg-config ccache libgtest-dev libbenchmark-dev
  qtbase5-dev qtbase5-private-dev libqt5opengl5-dev libqt5sql5-sqlite libqt5svg5-dev
  qttools5-dev qttools5-dev-tools qttranslations5-l10n libqglviewer-dev-qt5 libqwt-qt5-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libavformat-dev libavcodec-dev libavutil-dev
  libavdevice-dev libavfilter-dev libswscale-dev libswresample-dev libsdl2-dev
  libopencv-core-dev libopencv-imgproc-dev libxlsxwriter-dev libminizip-dev zlib1g-dev mdbtools-dev sqlite3 libsqlite3-dev
  xvfb xauth xdotool openbox libxcb1-dev fonts-noto-cjk fonts-wqy-microhei fonts-liberation2 fonts-dejavu-core fontconfig ffmpeg poppler-utils
  python3-docx libreoffice-writer-nogui python3-openpyxl libreoffice-calc-nogui uidmap)
missing=()
for p in "${PKGS[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
