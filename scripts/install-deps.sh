#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Idempotent:
# packages already present are skipped, and apt is only touched when something
# is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  openssl libssl-dev
  libcrypto++-dev
  zlib1g-dev libzip-dev
  libcurl4-openssl-dev
  libpcsclite-dev
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  softhsm2 opensc libp11-dev libp11-kit-dev p11-kit-modules
  python3 unzip
  python3-cryptography-vectors
  qt6-base-dev libpoppler-qt6-dev libgl-dev fonts-dejavu-core
  qt6-image-formats-plugins qt6-translations-l10n
  xvfb xauth
  # The end-to-end tests read the X server's windows through xcb.
  libxcb1-dev
  # Documents, the help file and the web site open through xdg-open, mail
  # through xdg-email.
  xdg-utils
  # The imaging viewer's converters: PCX through netpbm's pcxtoppm, WMF
  # through libwmf's wmf2gd (which draws text with the URW base fonts).
  # LibreOffice (Office documents, EMF) stays optional and is not installed here.
  netpbm libwmf-bin fonts-urw-base35
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
