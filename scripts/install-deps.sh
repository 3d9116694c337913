#!/usr/bin/env bash
# Installs the Debian packages the builds and tests need, only those that are missing.
set -euo pipefail

packages=(
  # host build and tests
  cmake make g++ googletest libgtest-dev libbenchmark-dev python3
  # the report program's document model, header-only (the Win32 build uses it too), and the
  # report of the native replay
  nlohmann-json3-dev
  # fuzz targets: clang with its fuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
  # the 32-bit native reference of the integer benchmark
  g++-multilib
  # Win32 build: compiler, widl, Windows IDL files; the 64-bit build's compiler
  g++-mingw-w64-i686 mingw-w64-tools libwine-dev g++-mingw-w64-x86-64
  # Wine, 32-bit, and its 64-bit loader for the 64-bit prefix of the 64-bit build's tests
  wine wine32:i386 wine64
  # fonts for the Wine prefix of the tests (copied into C:\windows\Fonts)
  fonts-wine fonts-liberation
  # independent decoders the tests compare against
  dmidecode hdparm
  # the version resources of PE files, read on the host
  python3-pefile
  # host memory copy bandwidth beside the memory benchmark
  mbw
  # the same file access pattern as the disk benchmark, natively
  fio
  # renders the report's web page in the Wine tests
  chromium
  # a network namespace with loopback only for the tests that resolve names (ip brings lo up)
  util-linux iproute2
  # FTP server on the loopback for the upload test under Wine
  python3-pyftpdlib
  # the sound tests: Wine's ALSA library (its null and file devices capture what is played)
  # and sox, which makes the tones and reads the captured samples
  libasound2:i386 sox
  # fndfleet, the fleet's server: HTTP, SQLite, PostgreSQL (the client library, and the server
  # the tests start a throwaway cluster of), JSON, SHA-256 of the tokens; pkg-config finds them
  libcpp-httplib-dev libsqlite3-dev libpqxx-dev postgresql nlohmann-json3-dev libssl-dev pkg-config
  # a virtual X screen at 16 and 8 bits per pixel for the drawing test under Wine
  xvfb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
# --check: only say (by the exit code) whether anything is missing.
[ "${1:-}" = --check ] && exit 1

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q "${missing[@]}" </dev/null
