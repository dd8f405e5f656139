#!/usr/bin/env bash
# Refreshes the sources in third_party/ from Debian's archive: EditorConfig
# and PCRE2 have no MinGW build in Debian, so the Windows programs are built
# with them from Debian's own source tarballs. Run from anywhere, as any
# user, with network to Debian's archive; it replaces pcre2/ and
# editorconfig/ with the files the build needs and rewrites SHA256SUMS.
# The versions and the tarballs' checksums are pinned below (they are
# those of Debian 12's source packages); a tarball that does not match is
# refused.
set -euo pipefail
cd "$(dirname "$0")"

pcre2_url=http://deb.debian.org/debian-security/pool/updates/main/p/pcre2/pcre2_10.42.orig.tar.gz
pcre2_sha256=c33b418e3b936ee3153de2c61cc638e7e4fe3156022a5c77d0711bcbb9d64f1f
editorconfig_url=http://deb.debian.org/debian/pool/main/e/editorconfig-core/editorconfig-core_0.12.6.orig.tar.gz
editorconfig_sha256=36052a5371731d915b53d9c7a24a11c4032585ccacb392ec9d58656eef4c0edf

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt-helper downloads as the user _apt where it can
fetch() {  # URL SHA256 FILE
  /usr/lib/apt/apt-helper download-file "$1" "$work/$3" "SHA256:$2" >/dev/null
  echo "$2  $work/$3" | sha256sum --check --quiet
  tar -xzf "$work/$3" -C "$work"
}
fetch "$pcre2_url" "$pcre2_sha256" pcre2.tar.gz
fetch "$editorconfig_url" "$editorconfig_sha256" editorconfig.tar.gz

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

find pcre2 editorconfig -type f | LC_ALL=C sort | xargs sha256sum >SHA256SUMS
echo "third_party: $(wc -l <SHA256SUMS) files from Debian's pcre2 10.42 and editorconfig-core 0.12.6"
