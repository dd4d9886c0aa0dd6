#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# `make windows`: the game cross-built for 64-bit Windows, deployed with exactly the DLLs and
# plugins it needs, checked to start from that folder alone in a clean Wine prefix, and packed
# as a portable zip and an NSIS installer in dist/.
# Usage: scripts/windows-dist.sh [extra CMake arguments]; BUILD and JOBS as for make.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

BUILD=${BUILD:-build-windows-dist}
JOBS=${JOBS:-$(nproc)}
mingw=x86_64-w64-mingw32
version=$(sed -n 's/^project(Mnemora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=mnemora-$version-windows-x64

scripts/install-deps.sh g++-mingw-w64-x86-64 dpkg-dev nsis icoutils librsvg2-bin zip wine \
    wine64 xvfb xdotool
qt=$(scripts/build-qt-windows.sh)

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DMNEMORA_WINDOWS_QT="$qt" -DCMAKE_BUILD_TYPE=Release -DMNEMORA_TESTS=OFF \
    -DMNEMORA_BENCH=OFF "$@" >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target mnemora

# The icon that Windows gives the program's windows, and the version information.
resources=$(wrestool -l "$BUILD/mnemora.exe")
grep -q -- "--type=14 --name='IDI_ICON1'" <<<"$resources" || {
    echo "mnemora.exe has no icon named IDI_ICON1" >&2
    exit 1
}
grep -q -- "--type=16" <<<"$resources" || {
    echo "mnemora.exe has no version information" >&2
    exit 1
}

stage=$BUILD/deploy/Mnemora
rm -rf "$BUILD/deploy"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/LICENSES"
cp "$BUILD/mnemora.exe" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"

# The DLLs that the program and its plugins import, and theirs in turn, from Qt and the
# compiler's runtime; any other import is the system's own.
runtime_dirs=("$qt/bin")
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    path=$("$mingw-g++-posix" -print-file-name="$dll")
    [ -f "$path" ] && runtime_dirs+=("$(dirname "$path")")
done
imports() { "$mingw-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
pending=("$stage/mnemora.exe" "$stage/platforms/qwindows.dll" "$stage/styles/qwindowsvistastyle.dll")
while [ ${#pending[@]} -gt 0 ]; do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
        [ -e "$stage/$dll" ] && continue
        for dir in "${runtime_dirs[@]}"; do
            if [ -f "$dir/$dll" ]; then
                cp "$dir/$dll" "$stage/$dll"
                pending+=("$stage/$dll")
                break
            fi
        done
    done < <(imports "$file")
done
find "$stage" -name '*.exe' -o -name '*.dll' | xargs "$mingw-strip" --strip-unneeded

cp LICENSES/GPL-3.0-or-later.txt "$stage/LICENSES/"
cp /usr/share/common-licenses/LGPL-3 "$stage/LICENSES/LGPL-3.0-only.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/LICENSES/GPL-3.0-only.txt"
# The notices of the compiler's run-time libraries: libwinpthread's (mingw-w64) and GCC's.
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/LICENSES/mingw-w64-runtime.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/LICENSES/gcc-runtime.txt"
sed "s/@VERSION@/$version/" packaging/windows/README.txt.in | sed 's/$/\r/' >"$stage/README.txt"

echo "-- the folder alone, in a clean Wine prefix"
tests/windows/starts-alone.sh "$stage"

mkdir -p dist
rm -f "dist/$name.zip" "dist/mnemora-$version-setup.exe"
(cd "$BUILD/deploy" && zip -q -9 -r "$root/dist/$name.zip" Mnemora)

# The uninstaller deletes exactly what the installer put in place, deepest first.
list=$BUILD/deploy/files.nsh
(
    cd "$stage"
    find . -type f | sed 's|^\./||' | sort -r | while read -r f; do
        printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
    done
    find . -mindepth 1 -type d | sed 's|^\./||' | sort -r | while read -r d; do
        printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
    done
) >"$list"
build=$(cd "$BUILD" && pwd)
makensis -V2 -DVERSION="$version" -DSOURCE_DIR="$build/deploy/Mnemora" \
    -DFILE_LIST="$build/deploy/files.nsh" -DICON="$build/mnemora.ico" \
    -DOUTFILE="$root/dist/mnemora-$version-setup.exe" \
    packaging/windows/mnemora.nsi

unpacked=$(du -sk "$stage" | cut -f1)
echo "dist/$name.zip: $(($(stat -c %s "dist/$name.zip") / 1024)) KB (unpacked ${unpacked} KB)"
echo "dist/mnemora-$version-setup.exe: $(($(stat -c %s "dist/mnemora-$version-setup.exe") / 1024)) KB"
