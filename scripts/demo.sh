#!/usr/bin/env bash
# The main job. Until the page host lands it shows the prefix and the registry at work.
set -euo pipefail
build=${1:-build}
prefix="$build/demo-prefix"
rm -rf "$prefix"
export SARNET_PREFIX="$PWD/$prefix"
if [ -x "$build/bin/reg" ]; then
    "$build/bin/reg" add 'HKCU\Software\Sarnet\Demo' /v Greeting /t REG_SZ /d 'Hello from the prefix' /f
    "$build/bin/reg" add 'HKCU\Software\Sarnet\Demo' /v Runs /t REG_DWORD /d 1 /f
    "$build/bin/reg" query 'HKCU\Software\Sarnet\Demo'
fi
echo "Prefix: $SARNET_PREFIX"
find "$prefix" -maxdepth 4 | sort
