# shellcheck shell=sh disable=SC2034
# (The lists are for the scripts that source this.)
# Sourced by the scripts: the Debian packages each stage needs, and the one
# routine that installs the missing ones.

build_packages="cmake ninja-build g++"
test_packages="$build_packages pkg-config libgtest-dev libgmock-dev libvterm-dev"
harden_packages="$test_packages clang valgrind"
package_test_packages="$build_packages lintian dpkg-dev file groff-base man-db"
windows_packages="$build_packages python3 python3-pyte googletest g++-mingw-w64-x86-64-posix wine wine64"
bench_packages="$build_packages gcc libc6-dev libbenchmark-dev bc"
# The web page: emscripten, and npm for its terminal widget (some node
# builds, NodeSource's, bring npm along; Debian's has it apart). Its tests
# drive Debian's Chromium with Debian's Python.
web_packages="$build_packages emscripten python3"
command -v npm >/dev/null 2>&1 || web_packages="$web_packages npm"
# Its tests drive three engines: Chromium through chromedriver, Firefox
# through puppeteer-core (npm, tests/web/package-lock.json), WebKit's
# MiniBrowser under Xvfb through WebKitWebDriver; they play into a sound
# server of their own and record it.
web_test_packages="$web_packages chromium chromium-driver python3-selenium firefox-esr webkit2gtk-driver xvfb"
# The sound server without what it recommends (a session bus, logind, rtkit):
# the tests start it themselves.
web_sound_packages="pulseaudio pulseaudio-utils"
lint_packages="$test_packages clang clang-format clang-tidy libbenchmark-dev g++-mingw-w64-x86-64-posix pyflakes3 shellcheck"

# clang_runtime_package: the package of the sanitizer and libFuzzer runtimes
# that goes with the clang on the path, libclang-rt-N-dev for clang N; with
# no clang yet, the one that goes with the default clang package.
clang_runtime_package() {
  major=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
  if [ -n "$major" ]; then
    echo "libclang-rt-$major-dev"
  else
    echo libclang-rt-dev
  fi
}

# require_packages [--lean] WHO LIST...: installs the missing packages of
# the lists (each a blank-separated list of packages, such as those above)
# as root (with --lean, without the packages they only recommend);
# otherwise prints the exact apt-get line and exits.
require_packages() {
  lean=""
  if [ "$1" = --lean ]; then
    lean=" --no-install-recommends"
    shift
  fi
  who=$1
  shift
  missing=""
  # shellcheck disable=SC2048 # each list splits into its packages
  for package in $*; do
    case " $missing " in *" $package "*) continue ;; esac
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing="$missing $package"
  done
  [ -n "$missing" ] || return 0
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    # shellcheck disable=SC2086 # an option or none, and one word a package
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq$lean $missing
  else
    echo "Missing for $who:$missing. Install them with:" >&2
    echo "  sudo apt-get install -y$lean$missing" >&2
    exit 1
  fi
}
