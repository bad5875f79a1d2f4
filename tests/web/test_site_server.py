#!/usr/bin/env python3
"""web/site_server.py, which web/serve.sh runs: the page's files go out
gzip-encoded to a browser that accepts it (the precompressed copy when it
is current, else compressed on the fly), as they are to one that does not,
with the types and caching a browser needs.  No emscripten needed: the
site here is a few files of our own."""
import gzip
import os
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
import site_server  # noqa: E402


class SiteServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        site = cls.tmp.name
        os.mkdir(os.path.join(site, "data"))
        cls.files = {"index.html": b"<!doctype html><title>page</title>" * 50,
                     "zovar.wasm": b"\0asm\1\0\0\0" + bytes(range(256)) * 40,
                     "zovar.js": b"var Module = {};\n" * 200,
                     "data/SAMPLE.ZVR": b"\x1b[1;31mZOVAR\x1b[0m\r\n" * 10}
        for name, data in cls.files.items():
            with open(os.path.join(site, name), "wb") as f:
                f.write(data)
        # A current precompressed copy of the module, and a stale one of
        # the script (older than the script itself) that must not be sent.
        with open(os.path.join(site, "zovar.wasm.gz"), "wb") as f:
            f.write(gzip.compress(cls.files["zovar.wasm"], 9))
        with open(os.path.join(site, "zovar.js.gz"), "wb") as f:
            f.write(gzip.compress(b"stale", 9))
        old = time.time() - 3600
        os.utime(os.path.join(site, "zovar.js.gz"), (old, old))
        cls.server = site_server.make_server(site, 0)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = "http://127.0.0.1:%d/" % cls.server.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.tmp.cleanup()

    def fetch(self, path, encoding):
        request = urllib.request.Request(self.base + path)
        if encoding is not None:
            request.add_header("Accept-Encoding", encoding)
        with urllib.request.urlopen(request) as response:
            return response.headers, response.read()

    def test_what_goes_out_and_how(self):
        cases = [  # path, Accept-Encoding, gzip expected, type
            ("zovar.wasm", "gzip, deflate, br", True, "application/wasm"),
            ("zovar.js", "gzip", True, "text/javascript"),
            ("index.html", "br;q=1.0, gzip;q=0.8", True, "text/html"),
            ("", "gzip", True, "text/html"),
            ("zovar.wasm", None, False, "application/wasm"),
            ("zovar.wasm", "gzip;q=0", False, "application/wasm"),
            ("data/SAMPLE.ZVR", "gzip", False, None),
        ]
        for path, encoding, packed, kind in cases:
            with self.subTest(path=path, encoding=encoding):
                headers, body = self.fetch(path, encoding)
                name = path or "index.html"
                if packed:
                    self.assertEqual(headers["Content-Encoding"], "gzip")
                    body = gzip.decompress(body)
                else:
                    self.assertIsNone(headers["Content-Encoding"])
                self.assertEqual(body, self.files[name])
                self.assertEqual(headers["Cache-Control"], "no-cache")
                if kind:
                    self.assertEqual(headers["Content-Type"], kind)
                    self.assertEqual(headers["Vary"], "Accept-Encoding")

    def test_compressed_module_is_much_smaller(self):
        headers, body = self.fetch("zovar.js", "gzip")
        self.assertLess(len(body), len(self.files["zovar.js"]) // 10)
        self.assertEqual(int(headers["Content-Length"]), len(body))


if __name__ == "__main__":
    unittest.main()
