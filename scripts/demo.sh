#!/usr/bin/env bash
# The demo: a fresh workstation prefix under the build folder, the built deliverables
# registered into it, the fixture archive server on loopback, and the worklist page run by the
# page host against it.
set -euo pipefail
build=${1:-build}
bin="$PWD/$build/bin"
prefix="$PWD/$build/demo-prefix"
www="$PWD/$build/demo-www"

rm -rf "$prefix" "$www"
export SARNET_PREFIX="$prefix"
mkdir -p "$www"
cp -R examples/www/. "$www/"

for deliverable in Pellago Gavelin Morvane; do
    if [ -f "$bin/$deliverable.dll" ]; then
        "$bin/regsvr32" /s "$bin/$deliverable.dll"
        echo "Registered $deliverable.dll"
    else
        echo "($deliverable.dll is not built yet: the page goes on without it)"
    fi
done

# The client's help file, which the installer leaves next to the components; ShowHelp opens it
# from there.
[ -f "$bin/WebClient.chm" ] || printf 'Sarnet demo help\n' > "$bin/WebClient.chm"

portfile="$build/demo-server.port"
"$bin/archive-server" --root "$www" --port 0 > "$portfile" &
server=$!
stop_server() {
    kill -TERM "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
}
trap stop_server EXIT

port=""
for _ in $(seq 1 100); do
    port=$(head -n 1 "$portfile" 2>/dev/null || true)
    [ -n "$port" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "demo: the archive server did not start" >&2
        exit 1
    fi
    sleep 0.05
done
if [ -z "$port" ]; then
    echo "demo: the archive server did not report its port" >&2
    exit 1
fi
echo "Archive server on http://127.0.0.1:$port/"

status=0
"$bin/pagehost" --url "http://127.0.0.1:$port/pages/worklist.html" examples/worklist.js || status=$?
stop_server
trap - EXIT
exit $status
