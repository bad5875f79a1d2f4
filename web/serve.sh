#!/usr/bin/env bash
# Serves the built page on this machine for trying it:
#   web/serve.sh [PORT]      (default 8000; the page from build-web/site)
# ZOVAR_SITE names another folder built by web/build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
site=${ZOVAR_SITE:-$root/build-web/site}
port=${1:-8000}
[ -f "$site/index.html" ] || { echo "web/serve.sh: no page in $site (build it with web/build.sh)" >&2; exit 1; }
echo "Serving $site on http://127.0.0.1:$port/"
exec python3 - "$site" "$port" <<'PY'
import functools, http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    # WebAssembly is compiled while it loads only when served as such.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])),
                                         functools.partial(Handler, directory=sys.argv[1]))
server.serve_forever()
PY
