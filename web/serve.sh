#!/usr/bin/env bash
# Serves the built page on this machine for trying it:
#   web/serve.sh [PORT]      (default 8000; the page from build-web/site)
# ZOVAR_SITE names another folder built by web/build.sh.  The files go out
# gzip-encoded, as a web host should send them (see web/site_server.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
site=${ZOVAR_SITE:-$root/build-web/site}
port=${1:-8000}
[ -f "$site/index.html" ] || { echo "web/serve.sh: no page in $site (build it with web/build.sh)" >&2; exit 1; }
echo "Serving $site on http://127.0.0.1:$port/"
exec python3 "$root/web/site_server.py" "$site" "$port"
