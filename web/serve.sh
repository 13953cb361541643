#!/usr/bin/env bash
# Builds the web page and serves it on this machine only: open http://localhost:8000/
# (another port: web/serve.sh 8080). Ctrl+C stops the server.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8000}
"$top/web/build.sh"
echo "Serving the tutor on http://localhost:$port/"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$top/build-web/site"
