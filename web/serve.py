#!/usr/bin/env python3
"""Serves the tutor's page (build-web/site) on this machine.

Static files only. A file is sent compressed when the browser takes it and web/build.sh
left a compressed copy beside it (NAME.br with brotli, NAME.gz with gzip). Every response
carries the headers that make the page cross-origin isolated (its sound output shares
memory with an audio thread). Files are revalidated on each use (an ETag), so a new build
is seen at once.

    web/serve.py [--port 8000] [--bind 127.0.0.1] [--directory build-web/site] [--quiet]

The port actually used is printed on the first line (--port 0 takes a free one).
"""

import argparse
import email.utils
import http.server
import os
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.png': 'image/png',
    '.webmanifest': 'application/manifest+json; charset=utf-8',
    '.json': 'application/json',
    '.txt': 'text/plain; charset=utf-8',
    '.c': 'text/plain; charset=utf-8',
    '.h': 'text/plain; charset=utf-8',
}
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))  # preferred first
ISOLATION = (
    ('Cross-Origin-Opener-Policy', 'same-origin'),
    ('Cross-Origin-Embedder-Policy', 'require-corp'),
    ('Cross-Origin-Resource-Policy', 'same-origin'),
)


def accepted_encodings(header):
    """The codings an Accept-Encoding header allows (those with q=0 left out)."""
    out = set()
    for part in (header or '').split(','):
        name, *params = [p.strip() for p in part.split(';')]
        q = 1.0
        for p in params:
            if p.startswith('q='):
                try:
                    q = float(p[2:])
                except ValueError:
                    q = 0.0
        if name and q > 0:
            out.add(name.lower())
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = 'tutor-serve'
    protocol_version = 'HTTP/1.1'

    def do_GET(self):
        self.answer(send_body=True)

    def do_HEAD(self):
        self.answer(send_body=False)

    def log_message(self, fmt, *args):
        if not self.server.quiet:
            super().log_message(fmt, *args)

    def fail(self, code):
        self.send_response(code)
        for k, v in ISOLATION:
            self.send_header(k, v)
        self.send_header('Content-Length', '0')
        self.end_headers()

    def answer(self, send_body):
        root = self.server.root
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith('/'):
            path += 'index.html'
        file = os.path.realpath(os.path.join(root, path.lstrip('/')))
        if (not file.startswith(root + os.sep) or not os.path.isfile(file)
                or file.endswith(('.br', '.gz'))):
            self.fail(404)
            return
        encoding, sent = None, file
        accepted = accepted_encodings(self.headers.get('Accept-Encoding'))
        for name, ext in ENCODINGS:
            if (name in accepted and os.path.isfile(file + ext)
                    and os.path.getmtime(file + ext) >= os.path.getmtime(file)):
                encoding, sent = name, file + ext
                break
        st = os.stat(sent)
        etag = '"%x-%x-%s"' % (st.st_mtime_ns, st.st_size, encoding or 'identity')
        headers = [
            ('Content-Type', TYPES.get(os.path.splitext(file)[1], 'application/octet-stream')),
            ('Vary', 'Accept-Encoding'),
            ('ETag', etag),
            ('Last-Modified', email.utils.formatdate(st.st_mtime, usegmt=True)),
            ('Cache-Control', 'no-cache'),
            *ISOLATION,
        ]
        if encoding:
            headers.append(('Content-Encoding', encoding))
        if etag in [t.strip() for t in self.headers.get('If-None-Match', '').split(',')]:
            self.send_response(304)
            for k, v in headers:
                if k != 'Content-Type':
                    self.send_header(k, v)
            self.end_headers()
            return
        with open(sent, 'rb') as f:
            body = f.read()
        self.send_response(200)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if send_body:
            self.wfile.write(body)


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description='Serves the tutor\'s web page.')
    ap.add_argument('--port', type=int, default=8000)
    ap.add_argument('--bind', default='127.0.0.1')
    ap.add_argument('--directory', default=os.path.join(top, 'build-web', 'site'))
    ap.add_argument('--quiet', action='store_true', help='no line for each request')
    args = ap.parse_args()
    server = http.server.ThreadingHTTPServer((args.bind, args.port), Handler)
    server.daemon_threads = True
    server.root = os.path.realpath(args.directory)
    server.quiet = args.quiet
    print('Serving the tutor on http://%s:%d/' % (args.bind, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
