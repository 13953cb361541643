#!/usr/bin/env bash
# Builds the web page and serves it on this machine only: open http://localhost:8000/
# (another port: web/serve.sh 8080). Ctrl+C stops the server. The page is served
# cross-origin isolated (COOP and COEP), so that its sound output can share memory.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8000}
"$top/web/build.sh"
echo "Serving the tutor on http://localhost:$port/"
exec python3 - "$port" "$top/build-web/site" <<'PY'
import functools, http.server, sys

class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        super().end_headers()

http.server.ThreadingHTTPServer(
    ('127.0.0.1', int(sys.argv[1])), functools.partial(Handler, directory=sys.argv[2])).serve_forever()
PY
