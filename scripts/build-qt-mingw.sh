#!/usr/bin/env bash
# Builds Qt for the 32-bit Windows target once per machine, from Debian's own
# qt6-base source package (the version of the machine's Qt, whose moc, rcc and
# uic the cross build uses), as a static Qt with Core, Gui, Widgets and Test,
# the windows and offscreen platform plugins and the windowsvista style.
# It lands outside the clone, in a folder named by the version and a hash of
# the options; a later run finds it there and does nothing.
#   bash scripts/build-qt-mingw.sh          builds when missing, prints the prefix
#   bash scripts/build-qt-mingw.sh --prefix prints the prefix only
set -euo pipefail
cache_root="${CORVANTA_QT_CACHE:-/var/cache/corvanta}"
version="$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/[+~-].*//')"
triple=i686-w64-mingw32

# Qt gets a toolchain of its own rather than cmake/mingw-w64.toolchain.cmake:
# the project's links every program -static and changes with the project,
# while this text is part of the cache's hash and must change only when Qt's
# build would.
read -r -d '' toolchain <<TOOLCHAIN || true
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

options=(
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_testlib=ON
  -DINPUT_opengl=no
)
for feature in pkg_config sql network dbus printsupport concurrent xml vulkan icu zstd glib direct2d \
               tabletevent androiddeployqt freetype jpeg directwrite directwrite3 \
               system_zlib system_pcre2 system_png system_harfbuzz system_doubleconversion system_libb2; do
  options+=("-DFEATURE_${feature}=OFF")
done

hash="$(printf '%s\n' "$toolchain" "${options[@]}" | sha256sum | cut -c1-12)"
home="$cache_root/qt-$version-$triple-$hash"
prefix="$home/install"
if [ "${1:-}" = --prefix ]; then
  echo "$prefix"
  exit 0
fi
if [ -f "$prefix/lib/cmake/Qt6/Qt6Config.cmake" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$home"
exec 9>"$home.lock"
flock 9
if [ ! -f "$prefix/lib/cmake/Qt6/Qt6Config.cmake" ]; then
  # The toolchain's path is written into the installed Qt: it stays here.
  printf '%s\n' "$toolchain" >"$home/toolchain.cmake"
  rm -rf "$home/source" "$home/build"
  mkdir -p "$home/source"
  (cd "$home/source" && apt-get source -qq qt6-base >/dev/null 2>&1 && mv qt6-base-*/ qtbase)
  echo "Building Qt $version for $triple (once per machine) in $home" >&2
  cmake -S "$home/source/qtbase" -B "$home/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$home/toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" \
    >"$home/configure.log" 2>&1 || { tail -40 "$home/configure.log" >&2; exit 1; }
  cmake --build "$home/build" --parallel "$(nproc)" >"$home/build.log" 2>&1 ||
    { tail -40 "$home/build.log" >&2; exit 1; }
  cmake --install "$home/build" >"$home/install.log" 2>&1
  rm -rf "$home/build" "$home/source"
fi
echo "$prefix"
