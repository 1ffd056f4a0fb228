# Sourced by ./run and ./test: makes sure the Debian packages the build needs are present.
# Installs what is missing when we are root; otherwise prints the one line to run and stops.
TIDEWOLD_PACKAGES="cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
zlib1g-dev nlohmann-json3-dev libpugixml-dev libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libfontconfig-dev \
libcurl4-openssl-dev libsqlite3-dev libssl-dev libboost1.81-dev fonts-dotgothic16 xvfb xauth clang-14 libclang-rt-14-dev clang-format locales"
# Node and npm run the protocol tests with the reference clients. Here the command
# decides, not the package: a Node from elsewhere bundles its own npm and conflicts with
# Debian's npm package.
TIDEWOLD_COMMANDS="node:nodejs npm:npm"

tidewold_setup() {
  local missing=()
  local p
  for p in $TIDEWOLD_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  for p in $TIDEWOLD_COMMANDS; do
    command -v "${p%%:*}" >/dev/null 2>&1 || missing+=("${p#*:}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Tidewold needs these Debian packages. Please run:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq "${missing[@]}" || { echo "apt-get install failed"; exit 1; }
}

# The document reader must not follow the process locale; a test checks it under a locale
# with a decimal comma, which a fresh machine does not have built. As root we build one.
tidewold_test_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  [ "$(id -u)" -eq 0 ] || return 0
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
}

# The npm packages of the protocol tests, from the committed lock file, whenever they are
# missing or older than it.
tidewold_node_modules() {
  local dir=tests/online-node
  local stamp="$dir/node_modules/.package-lock.json"
  [ -f "$stamp" ] && [ ! "$dir/package-lock.json" -nt "$stamp" ] && return 0
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) && return 0
  echo "npm ci failed in $dir: the tests with the reference clients cannot run"
  [ "${CI:-}" = "true" ] && exit 1
  return 0
}
