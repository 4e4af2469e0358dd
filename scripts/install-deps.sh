#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks and the demo need,
# only those that are missing, as root or through sudo.
set -euo pipefail

packages=(
    g++ cmake ninja-build make pkg-config
    libcurl4-openssl-dev libssl-dev openssl libsqlite3-dev libxml2-dev libmspack-dev
    gcab duktape-dev libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
    curl cabextract
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
