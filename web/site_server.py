"""A small static server for the built page, as a web host should serve it:
WebAssembly as application/wasm (browsers compile it while it loads only
then), every text and module file gzip-encoded for a browser that accepts
it, and caching that revalidates, so a rebuilt page is never mixed with a
stale one.

web/build.sh writes a gzip -9 copy (NAME.gz) beside each file it puts in
the site; the server sends that copy when it is at least as new as the
file, and compresses on the fly otherwise.  A static host is told the same
three things: the type of .wasm, gzip for .wasm, .js, .html and .css (or
its precompressed copies: nginx's gzip_static, Apache's MultiViews), and
"Cache-Control: no-cache".

    python3 web/site_server.py SITE PORT
"""
import functools
import gzip
import http.server
import io
import os
import sys

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".html": "text/html",
         ".css": "text/css", ".json": "application/json"}
# What gzip shrinks; the art and the module in data/ are sent as they are.
COMPRESSED = {".wasm", ".js", ".html", ".css", ".json", ".svg"}


def accepts_gzip(header):
    """Whether an Accept-Encoding value allows gzip (q=0 refuses it)."""
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        if name.strip().lower() in ("gzip", "*"):
            q = params.strip()
            return not (q.startswith("q=") and float(q[2:] or 0) == 0)
    return False


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def log_message(self, *args):
        pass

    compressible = False

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        if self.compressible:
            self.send_header("Vary", "Accept-Encoding")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        ext = os.path.splitext(path)[1].lower()
        self.compressible = ext in COMPRESSED and os.path.isfile(path)
        if not self.compressible or not accepts_gzip(self.headers.get("Accept-Encoding")):
            return super().send_head()
        packed = path + ".gz"
        try:
            if os.path.getmtime(packed) >= os.path.getmtime(path):
                with open(packed, "rb") as f:
                    body = f.read()
            else:
                raise OSError
        except OSError:
            with open(path, "rb") as f:
                body = gzip.compress(f.read(), 9, mtime=0)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(int(os.path.getmtime(path))))
        self.end_headers()
        return io.BytesIO(body)


def make_server(site, port, host="127.0.0.1"):
    return http.server.ThreadingHTTPServer((host, port), functools.partial(SiteHandler, directory=site))


if __name__ == "__main__":
    make_server(sys.argv[1], int(sys.argv[2])).serve_forever()
