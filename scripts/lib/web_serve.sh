# shellcheck shell=sh
# Sourced by scripts/test-web and bench/web, from the repository's root:
# the web tests' node modules and a folder served on a free port of
# 127.0.0.1. Needs scripts/lib/packages.sh sourced and the web test
# packages installed first.

# Debian's Python, the one that python3-selenium installs into.
python=/usr/bin/python3
web_node_modules=build/web/test-npm

# install_web_node_modules: Firefox's driver, puppeteer-core, as
# tests/web/package-lock.json pins it, installed with npm ci unless it is
# there already; exports CUBRIX_WEB_NODE_MODULES, where the tests'
# browsers.py finds it.
install_web_node_modules() {
  if ! cmp -s tests/web/package-lock.json "$web_node_modules/package-lock.json" ||
    [ ! -d "$web_node_modules/node_modules" ]; then
    echo "== web: the tests' node modules"
    rm -rf "$web_node_modules"
    mkdir -p "$web_node_modules"
    cp tests/web/package.json tests/web/package-lock.json "$web_node_modules"
    (cd "$web_node_modules" && npm ci --no-audit --no-fund --loglevel=error)
  fi
  CUBRIX_WEB_NODE_MODULES="$PWD/$web_node_modules/node_modules"
  export CUBRIX_WEB_NODE_MODULES
}

# serve_folder FOLDER LOG: serves FOLDER on a free port of 127.0.0.1 until
# the script exits (its requests written to LOG) and sets web_port once
# the server answers; exits if it never does.
serve_folder() {
  web_port=$($python -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  $python -m http.server --bind 127.0.0.1 --directory "$1" "$web_port" >"$2" 2>&1 &
  web_server=$!
  trap 'kill "$web_server" 2>/dev/null || true' EXIT
  trap 'exit 1' INT TERM HUP
  $python - "$web_port" <<'PY'
import sys, time, urllib.request
for attempt in range(100):
    try:
        urllib.request.urlopen("http://127.0.0.1:%s/" % sys.argv[1], timeout=1).read()
        break
    except OSError:
        time.sleep(0.1)
else:
    sys.exit("the web server on port %s did not answer" % sys.argv[1])
PY
}
