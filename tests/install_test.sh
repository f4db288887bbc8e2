#!/usr/bin/env bash
# korvid as a user gets it: installed into a scratch prefix and packaged as a .deb, checked by
# Debian's own tools, and run from another folder.
#   tests/install_test.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
passes=0
check() {  # check NAME COMMAND...: runs it, output kept for a failure
  local name=$1
  shift
  if out=$("$@" 2>&1); then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    printf 'FAILED: %s\n%s\n' "$name" "$out"
  fi
}
silent() {  # silent COMMAND...: passes when it succeeds and says nothing at all
  local said
  said=$("$@" 2>&1) && [ -z "$said" ] || { printf '%s\n' "$said"; return 1; }
}

# The installed tree, moved after installing: the programs find the show relative to themselves.
cmake --install "$build" --prefix "$scratch/first" > /dev/null
mv "$scratch/first" "$scratch/moved"
P=$scratch/moved
for f in bin/korvid bin/korvid-capture lib/korvid/korvid.exe lib/korvid/korvid.001 \
         share/applications/korvid.desktop share/metainfo/org.korvid.korvid.metainfo.xml \
         share/man/man6/korvid.6.gz share/man/man1/korvid-capture.1.gz \
         share/icons/hicolor/16x16/apps/korvid.png share/icons/hicolor/48x48/apps/korvid.png \
         share/icons/hicolor/256x256/apps/korvid.png; do
  check "installed $f" test -e "$P/$f"
done
check "bin/korvid links to the show's korvid.exe" \
  test "$(readlink "$P/bin/korvid")" = ../lib/korvid/korvid.exe
check "icon sizes" bash -c "file '$P/share/icons/hicolor/48x48/apps/korvid.png' | grep -q '48 x 48'"

cd "$scratch"
check "korvid --version" bash -c "'$P/bin/korvid' --version | grep -qx 'korvid [0-9.]*'"
check "korvid --help names it as installed" bash -c "'$P/bin/korvid' --help | grep -q '^Usage: korvid '"
check "korvid refuses a wrong option" bash -c "'$P/bin/korvid' --fullscreem 2>/dev/null; [ \$? -eq 64 ]"
# The whole show from the installed tree, from a folder that holds nothing of it.
run_capture() {  # run_capture PREFIX: the whole silent run, its trace in the working directory
  rm -f t.csv
  echo 0 | "$1/bin/korvid-capture" --trace t.csv > /dev/null &&
    [ "$(tail -n 1 t.csv | cut -d, -f1)" = 6739 ] && [ "$(wc -l < t.csv)" = 6740 ]
}
check "korvid-capture runs the whole show from the installed tree" run_capture "$P"
if "$P/bin/korvid-capture" --version > /dev/null 2>&1; then
  check "korvid-capture --version" bash -c "'$P/bin/korvid-capture' --version | grep -q '^korvid-capture '"
fi

check "desktop entry" silent desktop-file-validate "$P/share/applications/korvid.desktop"
check "desktop entry starts the show with sound, without a terminal" bash -c \
  "grep -qx 'Exec=korvid --sound sb:[0-9]*' '$P/share/applications/korvid.desktop' &&
   grep -qx 'Terminal=false' '$P/share/applications/korvid.desktop'"
check "desktop entry names the window's class" \
  grep -qx 'StartupWMClass=korvid' "$P/share/applications/korvid.desktop"
check "metainfo" appstreamcli validate --no-net "$P/share/metainfo/org.korvid.korvid.metainfo.xml"
man_warnings() { man --warnings -l "$1" 2>&1 > /dev/null; }  # the page itself is not wanted
check "korvid(6)" silent man_warnings "$P/share/man/man6/korvid.6.gz"
check "korvid-capture(1)" silent man_warnings "$P/share/man/man1/korvid-capture.1.gz"
# Every option of --help is in the manual page.
for option in $("$P/bin/korvid" --help | grep -o -- '--[a-z]*' | sort -u); do
  check "korvid(6) has $option" bash -c \
    "man -l '$P/share/man/man6/korvid.6.gz' 2>/dev/null | grep -q -- '$option'"
done

# The Debian package.
(cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$scratch/deb" > /dev/null)
deb=$(ls "$scratch"/deb/korvid_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libxmp libpng libdeflate zlib1g; do
  check "Depends on $library" bash -c "grep -q '$library' <<< '$depends'"
done
check "Recommends ffmpeg" bash -c "dpkg-deb -f '$deb' Recommends | grep -qw ffmpeg"
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/korvid ./usr/bin/korvid-capture ./usr/lib/korvid/korvid.exe \
         ./usr/lib/korvid/korvid.001 ./usr/share/applications/korvid.desktop; do
  check "package holds $f" bash -c "grep -q ' $f\\( \\|$\\)' <<< '$contents'"
done
check "lintian finds no error" bash -c \
  "out=\$(lintian '$deb' 2>&1 | grep -v 'root privileges'); printf '%s\n' \"\$out\"; ! grep -q '^E:' <<< \"\$out\""
dpkg -x "$deb" "$scratch/root"
check "korvid-capture runs the whole show from the unpacked package" run_capture "$scratch/root/usr"
check "the packaged korvid.exe holds its pictures" bash -c \
  "cmp -s <(tail -c 16156 '$scratch/root/usr/lib/korvid/korvid.exe') <(tail -c 16156 '$build/bin/korvid.exe')"

echo "install: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
