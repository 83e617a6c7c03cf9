# shellcheck shell=sh disable=SC2034,SC2154
# (web_page is for the scripts that source this; web_packages comes from
# scripts/lib/packages.sh.)
# Sourced by the scripts that package cubrix: builds the web page (the
# preset web) when needed, so that each package carries cubrix.html.
# Needs scripts/lib/packages.sh sourced first.

web_page=build/web/cubrix.html

# build_web_page: installs the web build's packages when missing and brings
# build/web up to date; prints nothing but the build's own lines.
build_web_page() {
  require_packages "the web page" "$web_packages"
  cmake --preset web >/dev/null
  cmake --build --preset web
}
