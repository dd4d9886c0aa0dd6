#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Mnemora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# `make windows`: the game cross-built for 64-bit Windows, deployed with exactly the DLLs and
# plugins it needs, checked to start from that folder alone in a clean Wine prefix, and packed
# as a portable zip and an NSIS installer in dist/, with their SHA256SUMS. Two runs on one commit
# give the same bytes: every tool is given the last commit's time (scripts/source-date.sh).
# Usage: scripts/windows-dist.sh [extra CMake arguments]; BUILD and JOBS as for make.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

BUILD=${BUILD:-build-windows-dist}
JOBS=${JOBS:-$(nproc)}
mingw=x86_64-w64-mingw32

scripts/install-deps.sh g++-mingw-w64-x86-64 dpkg-dev nsis icoutils librsvg2-bin zip wine \
    wine64 xvfb xdotool python3
qt=$(scripts/build-qt-windows.sh)

# The linker writes no time (the toolchain file), rcc gives the resources this time, and the
# checkout's folder is named "." in whatever the compiler keeps of source paths.
SOURCE_DATE_EPOCH=$(scripts/source-date.sh)
export SOURCE_DATE_EPOCH QT_RCC_SOURCE_DATE_OVERRIDE=$SOURCE_DATE_EPOCH
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DMNEMORA_WINDOWS_QT="$qt" -DCMAKE_BUILD_TYPE=Release -DMNEMORA_TESTS=OFF \
    -DMNEMORA_BENCH=OFF -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$root=." "$@" >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target mnemora

# The version, as CMake's project has it, and in the four numbers of Windows's version fields.
# shellcheck source=/dev/null
. "$BUILD/mnemora-version.txt"
name=mnemora-$VERSION-windows-x64
setup=mnemora-$VERSION-setup.exe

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
# strip writes a time into each PE header it rewrites, even over the linker's zero: the time of
# SOURCE_DATE_EPOCH, else the current one.
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec "$mingw-strip" --strip-unneeded {} +
pe_time() {
    local header
    header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
    od -An -tu4 -j$((header + 8)) -N4 "$1" | tr -d ' '
}
while read -r binary; do
    if [ "$(pe_time "$binary")" != "$SOURCE_DATE_EPOCH" ]; then
        echo "windows-dist: $binary has the time stamp $(pe_time "$binary"), not $SOURCE_DATE_EPOCH" >&2
        exit 1
    fi
done < <(find "$stage" -name '*.exe' -o -name '*.dll')

cp LICENSES/GPL-3.0-or-later.txt "$stage/LICENSES/"
cp /usr/share/common-licenses/LGPL-3 "$stage/LICENSES/LGPL-3.0-only.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/LICENSES/GPL-3.0-only.txt"
# The notices of the compiler's run-time libraries: libwinpthread's (mingw-w64) and GCC's.
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/LICENSES/mingw-w64-runtime.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/LICENSES/gcc-runtime.txt"
# Qt's build, and the notices of the code of others that it compiled into the shipped files.
cp "$qt/BUILDINFO" "$stage/LICENSES/Qt-BUILDINFO.txt"
python3 scripts/windows-notices.py "$qt/share/doc/qt6-base/copyright" \
    "$qt/share/doc/qt6-base/sources-used.txt" "$qt/BUILDINFO" \
    >"$stage/LICENSES/Qt-third-party-notices.txt"
# Which notices cover which program file; a file that none covers stops the build.
{
    echo "Which licence covers which program file of this folder"
    echo
    (cd "$stage" && find . -name '*.exe' -o -name '*.dll' | sed 's|^\./||' | LC_ALL=C sort) |
        while read -r binary; do
            case $binary in
            mnemora.exe) notices="GPL-3.0-or-later.txt; Qt's entry point: Qt-third-party-notices.txt" ;;
            Qt6*.dll | platforms/*.dll | styles/*.dll)
                notices="LGPL-3.0-only.txt, GPL-3.0-only.txt; the code of others in it: Qt-third-party-notices.txt" ;;
            libstdc++-6.dll | libgcc_s_seh-1.dll) notices="gcc-runtime.txt" ;;
            libwinpthread-1.dll) notices="mingw-w64-runtime.txt" ;;
            *)
                echo "windows-dist: no notice is known for $binary" >&2
                exit 1
                ;;
            esac
            printf '%s: %s\n' "${binary//\//\\}" "$notices"
        done
    echo
    echo "Qt-BUILDINFO.txt says how Qt was built and from which sources."
} >"$stage/LICENSES/README.txt"
qt_source=$(sed -n 's/^Qt sources: Debian source package qt6-base //p' "$qt/BUILDINFO")
commit=$(git rev-parse HEAD 2>/dev/null || echo "(not from a git checkout)")
sed -e "s/@VERSION@/$VERSION/g" -e "s/@QT_SOURCE@/$qt_source/g" -e "s/@COMMIT@/$commit/g" \
    packaging/windows/README.txt.in >"$stage/README.txt"
for text in "$stage/README.txt" "$stage"/LICENSES/*.txt; do
    sed -i 's/\r*$/\r/' "$text"
done

echo "-- the folder alone, in a clean Wine prefix"
tests/windows/starts-alone.sh "$stage"

# The zip: the files in one order, each with the one time, its mode and nothing else; the times
# in UTC, as the zip format keeps local times.
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
mkdir -p dist
rm -f "dist/$name.zip" "dist/$setup" dist/SHA256SUMS
(cd "$BUILD/deploy" && find Mnemora -type f | LC_ALL=C sort |
    TZ=UTC zip -q -9 -X -D "$root/dist/$name.zip" -@)

packaging/windows/make-installer.sh "$stage" "$VERSION" "$VERSION_QUAD" "$BUILD/mnemora.ico" \
    "dist/$setup"
(cd dist && sha256sum "$name.zip" "$setup" >SHA256SUMS)

unpacked=$(du -sk "$stage" | cut -f1)
echo "dist/$name.zip: $(($(stat -c %s "dist/$name.zip") / 1024)) KB (unpacked ${unpacked} KB)"
echo "dist/$setup: $(($(stat -c %s "dist/$setup") / 1024)) KB"
echo "dist/SHA256SUMS:"
sed 's/^/  /' dist/SHA256SUMS
