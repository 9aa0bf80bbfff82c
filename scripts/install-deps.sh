#!/usr/bin/env bash
# Installs the Debian 12 packages kelmodex needs, when any is missing.
set -euo pipefail
packages=(build-essential cmake pkg-config qt6-base-dev libqcustomplot-dev libqcustomplot2.1-qt6
          libmatio-dev libgtest-dev libbenchmark-dev fonts-liberation xvfb xauth
          qt6-svg-dev python3-scipy clang libclang-rt-14-dev librsvg2-bin poppler-utils ccache
          xdotool xclip imagemagick dpkg-dev fakeroot file time locales
          libeigen3-dev libboost-dev nlohmann-json3-dev)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# A locale with decimal commas: the windows run in the user's locale, and a test checks that
# numbers are still read and written with a point there.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the locale de_DE.UTF-8"
  if grep -q '^[# ]*de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    $SUDO sed -i 's/^[# ]*de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  else
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
fi
