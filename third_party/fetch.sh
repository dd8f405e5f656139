#!/usr/bin/env bash
# Refreshes the sources in third_party/ from Debian's archive: EditorConfig,
# PCRE2, libzip, libdeflate, Expat and libolecf have no MinGW build in
# Debian, so the Windows programs are built with them from Debian's own
# source tarballs; the playground page builds the Office reader's libraries
# and zlib, which has no WebAssembly build in Debian, from them too. Run from
# anywhere, as any user, with network to Debian's archive; it replaces
# pcre2/, editorconfig/, libdeflate/, expat/, libbfio/ and zlib/ with the
# files the build needs, keeps the libzip and libolecf tarballs whole (their own
# builds need all of them) and rewrites SHA256SUMS.
# The versions and the tarballs' checksums are pinned below (they are
# those of Debian 12's source packages); a tarball that does not match is
# refused.
set -euo pipefail
cd "$(dirname "$0")"

pcre2_url=http://deb.debian.org/debian-security/pool/updates/main/p/pcre2/pcre2_10.42.orig.tar.gz
pcre2_sha256=c33b418e3b936ee3153de2c61cc638e7e4fe3156022a5c77d0711bcbb9d64f1f
editorconfig_url=http://deb.debian.org/debian/pool/main/e/editorconfig-core/editorconfig-core_0.12.6.orig.tar.gz
editorconfig_sha256=36052a5371731d915b53d9c7a24a11c4032585ccacb392ec9d58656eef4c0edf
libzip_url=http://deb.debian.org/debian/pool/main/libz/libzip/libzip_1.7.3.orig.tar.xz
libzip_sha256=a60473ffdb7b4260c08bfa19c2ccea0438edac11193c3afbbb1f17fbcf6c6132
libdeflate_url=http://deb.debian.org/debian/pool/main/libd/libdeflate/libdeflate_1.14.orig.tar.gz
libdeflate_sha256=89e7df898c37c3427b0f39aadcf733731321a278771d20fc553f92da8d4808ac
libolecf_url=http://deb.debian.org/debian/pool/main/libo/libolecf/libolecf_20181231.orig.tar.gz
libolecf_sha256=c0f2c0d37addeacc47bc2ce09cf6f72d568bf3f62c775590661f2cd2a2b804f1
libbfio_url=http://deb.debian.org/debian/pool/main/libb/libbfio/libbfio_20170123.orig.tar.gz
libbfio_sha256=d45eaa2c7bc5d75905bbd1d04f9730e17bb4b638417343db1af410f3b17a15dd
zlib_url=http://deb.debian.org/debian/pool/main/z/zlib/zlib_1.2.13.dfsg.orig.tar.bz2
zlib_sha256=71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1
expat_url=http://deb.debian.org/debian/pool/main/e/expat/expat_2.5.0.orig.tar.gz
expat_sha256=ab00ee05c7067fd10a35c5d2a4922ebba746ddd50ff83b79c828da17bbdf1757
expat_debian_url=http://deb.debian.org/debian-security/pool/updates/main/e/expat/expat_2.5.0-1%2Bdeb12u3.debian.tar.xz
expat_debian_sha256=1d3fe684581e73766f03c6486dc5e0c068b915da4ae8e778e820495cd9ae44b7

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt-helper downloads as the user _apt where it can
download() {  # URL SHA256 FILE
  /usr/lib/apt/apt-helper download-file "$1" "$work/$3" "SHA256:$2" >/dev/null
  echo "$2  $work/$3" | sha256sum --check --quiet
}
fetch() {  # URL SHA256 FILE: downloads and unpacks
  download "$@"
  tar -xf "$work/$3" -C "$work"
}
fetch "$pcre2_url" "$pcre2_sha256" pcre2.tar.gz
fetch "$editorconfig_url" "$editorconfig_sha256" editorconfig.tar.gz
fetch "$libdeflate_url" "$libdeflate_sha256" libdeflate.tar.gz
fetch "$libbfio_url" "$libbfio_sha256" libbfio.tar.gz
fetch "$expat_url" "$expat_sha256" expat.tar.gz
fetch "$zlib_url" "$zlib_sha256" zlib.tar.bz2
download "$expat_debian_url" "$expat_debian_sha256" expat-debian.tar.xz
download "$libzip_url" "$libzip_sha256" libzip_1.7.3.orig.tar.xz
download "$libolecf_url" "$libolecf_sha256" libolecf_20181231.orig.tar.gz

# PCRE2: the 8-bit library without JIT, and its licence.
rm -rf pcre2 && mkdir -p pcre2/src
from=$work/pcre2-10.42
cp "$from/LICENCE" pcre2/
cp "$from"/src/pcre2_*.c "$from"/src/pcre2_*.h "$from/src/pcre2.h.generic" "$from/src/config.h.generic" \
  "$from/src/pcre2_chartables.c.dist" pcre2/src/
# Test programs, tools and the JIT compiler, which the library is built without.
rm -f pcre2/src/pcre2_{dftables,fuzzsupport,jit_test,printint}.c pcre2/src/pcre2_jit_*_inc.h

# EditorConfig: the library, its public headers and its licence.
rm -rf editorconfig && mkdir -p editorconfig/src/lib editorconfig/include/editorconfig
from=$work/editorconfig-core-c-0.12.6
cp "$from/LICENSE" editorconfig/
cp "$from"/src/lib/*.[ch] editorconfig/src/lib/
cp "$from/src/config.h.in" editorconfig/src/
cp "$from"/include/editorconfig/*.h editorconfig/include/editorconfig/
cp "$from/include/util.h" editorconfig/include/

# libdeflate: the library's sources for x86, its header and its licence.
# Debian's one patch concerns ARM alone.
rm -rf libdeflate && mkdir -p libdeflate/lib/x86
from=$work/libdeflate-1.14
cp "$from/COPYING" "$from/libdeflate.h" "$from/common_defs.h" libdeflate/
cp "$from"/lib/*.[ch] libdeflate/lib/
cp "$from"/lib/x86/*.[ch] libdeflate/lib/x86/

# Expat: the library's sources as Debian builds them, that is with the
# security fixes of its package applied, and its licence.
from=$work/libexpat-R_2_5_0
tar -xJf "$work/expat-debian.tar.xz" -C "$from"
grep -v '^#' "$from/debian/patches/series" | while read -r fix; do
  patch -d "$from" -p1 -s --no-backup-if-mismatch <"$from/debian/patches/$fix"
done
rm -rf expat && mkdir -p expat/lib
cp "$from/expat/COPYING" "$from/expat/expat_config.h.cmake" expat/
cp "$from"/expat/lib/*.[ch] expat/lib/

# libbfio: the public headers alone. libolecf's tarball carries the
# library itself, built into libolecf, but not these headers, which its
# own header includes for the calls that read from an I/O handle.
rm -rf libbfio && mkdir -p libbfio/include/libbfio
from=$work/libbfio-20170123
cp "$from/COPYING" libbfio/
cp "$from/include/libbfio.h" libbfio/include/
cp "$from"/include/libbfio/{codepage,definitions,error,extern,features,types}.h libbfio/include/libbfio/

# zlib: the library's sources and its licence, for the page's build (the
# Windows build links Debian's MinGW zlib).
rm -rf zlib && mkdir zlib
from=$work/zlib-1.2.13.dfsg
cp "$from/LICENSE" "$from"/*.[ch] zlib/

# libzip and libolecf: the tarballs themselves, built by their own builds.
rm -f libzip_*.orig.tar.* libolecf_*.orig.tar.*
cp "$work/libzip_1.7.3.orig.tar.xz" "$work/libolecf_20181231.orig.tar.gz" .

find pcre2 editorconfig libdeflate expat libbfio zlib libzip_*.orig.tar.* libolecf_*.orig.tar.* -type f | LC_ALL=C sort |
  xargs sha256sum >SHA256SUMS
echo "third_party: $(wc -l <SHA256SUMS) files from Debian's pcre2 10.42, editorconfig-core 0.12.6," \
  "libdeflate 1.14, expat 2.5.0, libbfio 20170123, zlib 1.2.13, libzip 1.7.3 and libolecf 20181231"
