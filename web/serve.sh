#!/usr/bin/env bash
# Builds the web page and serves it on this machine only: open http://localhost:8000/
# (another port: web/serve.sh 8080). Ctrl+C stops the server. web/serve.py sends the files
# compressed where the browser takes it, with the cross-origin isolation headers
# (Cross-Origin-Opener-Policy: same-origin, Cross-Origin-Embedder-Policy: require-corp).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8000}
"$top/web/build.sh"
exec python3 "$top/web/serve.py" --port "$port" --bind 127.0.0.1 --directory "$top/build-web/site"
