# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the scripts: install what is missing, then configure and build. Sourced, not
# run. Each script installs the build's packages plus the ones only it needs, so that
# every one of them works on a machine that has nothing but a base system.

# What configuring and building the program needs. Qt's Charts module needs the OpenGL
# modules' development files, which Debian only recommends, and Qt's Gui module wants the
# OpenGL headers. FFmpeg's libraries read recordings, libsoxr resamples them, FFTW takes
# their spectra; libpulse captures from a receiver through the sound server; SQLite keeps
# the archive. QtKeychain keeps the sharing token in the system keyring, through libsecret,
# which it loads when it runs. libsndfile writes the test synthesiser's recordings (the
# tests and benchmarks are built by default). The fonts stand in for the original ones.
VARNOCK_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl-dev
  libavformat-dev libavcodec-dev libavutil-dev libsoxr-dev libfftw3-dev libpulse-dev
  libsqlite3-dev qtkeychain-qt6-dev libsecret-1-0 libsndfile1-dev
  fonts-dejavu-core fonts-liberation2
)

# The tests: GoogleTest, the validators the install test runs, the formatter that holds
# the sources to .clang-format, and a sound server of their own for the receiver's tests.
# The accessibility test reads the real window over AT-SPI: a session bus, the AT-SPI
# bus and registry, an X server, and the AT-SPI bindings for the system's Python. The
# speech test has the real screen reader read it: Orca, speech-dispatcher (whose dummy
# module is its voice), xdotool to press keys and xclip to hold what is pasted. The
# reader's tests make MP3s with sox, as recorders that write no length frame do. The
# orbit tests check our SGP4 against python3-sgp4's published verification cases and our
# passes against python3-orbit-predictor, both written elsewhere. The sharing tests make
# the certificates of their https server with openssl, and keep the token in a real
# Secret Service of their own (gnome-keyring, on a bus dbus-send asks), read back by
# secret-tool.
VARNOCK_TEST_PACKAGES=(libgtest-dev libgmock-dev appstream desktop-file-utils clang-format
  sox libsox-fmt-mp3 python3-sgp4 python3-orbit-predictor
  openssl gnome-keyring libsecret-tools dbus-bin
  pulseaudio pulseaudio-utils
  dbus-daemon at-spi2-core xvfb xauth python3 python3-pyatspi
  orca speech-dispatcher xdotool xclip)

varnock_missing_packages() {
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
  done
}

# Installs the build's packages plus any named as arguments. No apt call at all when
# everything is there.
varnock_install_packages() {
  local missing
  missing=$(varnock_missing_packages "${VARNOCK_BUILD_PACKAGES[@]}" "$@")
  [ -z "$missing" ] && return 0
  if ! command -v apt-get >/dev/null; then
    echo "varnock: these packages are missing and there is no apt-get to install them:" $missing >&2
    return 1
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "varnock: run as root or install sudo to install:" $missing >&2; return 1; }
    sudo=(sudo)
  fi
  echo "varnock: installing" $missing
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  # shellcheck disable=SC2086
  "${sudo[@]}" apt-get install -y -q --no-install-recommends $missing
}

# varnock_build DIR [cmake options...] [-- targets...]
varnock_build() {
  local dir=$1
  shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  targets=("$@")
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" --target "${targets[@]}"
  else
    cmake --build "$dir"
  fi
}

# Fails, naming the files, when a source file is not as .clang-format has it.
varnock_check_format() {
  local file unformatted=()
  while IFS= read -r file; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
  done < <(find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) | sort)
  [ ${#unformatted[@]} -eq 0 ] && return 0
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "varnock: these files differ from .clang-format; run clang-format -i on them" >&2
  return 1
}
