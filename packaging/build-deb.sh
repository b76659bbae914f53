#!/usr/bin/env bash
# Builds the Debian package from the host's build folder with dpkg-deb: the tree `cmake --install`
# lays out under /usr, plus the metainfo (with a screenshot of this very build), the man page and
# the package's documentation. Its dependencies come from dpkg-shlibdeps on the binary.
#   packaging/build-deb.sh [build-folder]   ->  <build-folder>/quillmor_<version>-<revision>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
PKG=quillmor
APP_ID=com.duziruredazader.quillmor
# Where the maker publishes the metainfo's screenshot: AppStream takes only web addresses there,
# and the program has no site of its own yet, so this follows the identifier's domain.
SCREENSHOT_BASE_URL=${SCREENSHOT_BASE_URL:-https://duziruredazader.com/quillmor/screenshots}
SCREEN=1600x900

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
full_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "${full_version%-*}" = "$version" ] || { echo "build-deb: packaging/changelog is at $full_version, the project at $version" >&2; exit 1; }
arch=$(dpkg --print-architecture)
maintainer=$(dpkg-parsechangelog -l packaging/changelog -S Maintainer)
# Every date in the package is the changelog's, so one source builds one package.
export SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
release_date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%F)

work="$BUILD/packaging"
root="$work/debian/$PKG"
rm -rf "$root"
mkdir -p "$work"
DESTDIR="$PWD/$root" cmake --install "$BUILD" --prefix /usr >/dev/null
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/$PKG"

# The screenshot itself is not in the package: software centres fetch it from its address.
node packaging/screenshot.mjs "$BUILD/$PKG" "$work/gate.png" "$SCREEN" >/dev/null
read -r shot_width shot_height < <(identify -format '%w %h\n' "$work/gate.png")
mkdir -p "$root/usr/share/metainfo"
sed -e "s|@VERSION@|$version|" -e "s|@RELEASE_DATE@|$release_date|" \
    -e "s|@SCREENSHOT_WIDTH@|$shot_width|" -e "s|@SCREENSHOT_HEIGHT@|$shot_height|" \
    -e "s|@SCREENSHOT_URL@|$SCREENSHOT_BASE_URL/$version/gate.png|" \
    "packaging/$APP_ID.metainfo.xml.in" >"$root/usr/share/metainfo/$APP_ID.metainfo.xml"

mkdir -p "$root/usr/share/man/man1" "$root/usr/share/doc/$PKG" "$root/usr/share/lintian/overrides"
gzip -9n <packaging/$PKG.1 >"$root/usr/share/man/man1/$PKG.1.gz"
gzip -9n <packaging/changelog >"$root/usr/share/doc/$PKG/changelog.Debian.gz"
cp packaging/copyright "$root/usr/share/doc/$PKG/copyright"
cp packaging/lintian-overrides "$root/usr/share/lintian/overrides/$PKG"

# dpkg-shlibdeps wants the binary inside a source package's tree (debian/control, and
# debian/<package>/ with its DEBIAN folder).
mkdir -p "$root/DEBIAN"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$PKG" "$PKG" >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O "-edebian/$PKG/usr/bin/$PKG" | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "build-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/$PKG"
find "$root" -newermt "@$SOURCE_DATE_EPOCH" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
# The page's sounds are MP3 and WAV played through GStreamer: mpg123, wavparse and the audio
# sinks are in the good plugins, playbin and the converters in the base ones.
cat >"$root/DEBIAN/control" <<CONTROL
Package: $PKG
Version: $full_version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --apparent-size --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Recommends: gstreamer1.0-plugins-base, gstreamer1.0-plugins-good
Suggests: gstreamer1.0-alsa
Section: graphics
Priority: optional
Description: imaging tools and a story inside a fictional CRT console
 QUILLMOR presents itself as a piece of fictional hardware: a CRT console with
 a terminal unit, the DIVURA deck, bolted to its left, drawn in one phosphor
 colour behind glass effects. Inside it run RED3O, which spins a 3D object
 (text or a model) and exports it as a dithered animated GIF, VAZAZ, which
 turns an image into a dithered PNG, ASCII art or a hex palette, and a
 narrative game told in the deck.
CONTROL
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
touch -d "@$SOURCE_DATE_EPOCH" "$root/DEBIAN" "$root/DEBIAN/"*

deb="$BUILD/${PKG}_${full_version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "build-deb: $deb"
echo "  Depends: $depends"
echo "  screenshot: $work/gate.png (${shot_width}x$shot_height), named as $SCREENSHOT_BASE_URL/$version/gate.png"
