#!/usr/bin/env bash
# korvid as a user gets it: installed into a scratch prefix and packaged as a .deb, checked by
# Debian's own tools, and run from another folder.
#   tests/install_test.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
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
page_text() { man -l "$1" 2>/dev/null | col -b; }
# The sections a manual page has; every option of --help in it; every exit code of the
# documentation's tables under EXIT STATUS.
docs=("$source_dir/README.md")
[ -d "$source_dir/docs" ] && docs+=("$source_dir"/docs/*.md)
exit_codes() {  # exit_codes COLUMN HEADER: the codes of a table's rows whose column COLUMN says something
  awk -F'|' -v header="$2" -v column="$1" '
    index($0, header) == 1 { inside = 1; next }
    inside && !/^\|/ { inside = 0 }
    inside && $2 ~ /^ *[0-9]+ *$/ && $(column + 1) !~ /^ *$/ { gsub(/ /, "", $2); print $2 }
  ' "${docs[@]}" | sort -un
}
window_codes=$(exit_codes 2 '| Code | korvid | korvid-capture |')
capture_codes=$(exit_codes 2 '| Exit code | Meaning |')
check "the documentation has both tables of exit codes" test -n "$window_codes" -a -n "$capture_codes"
for page in "korvid man6/korvid.6.gz" "korvid-capture man1/korvid-capture.1.gz"; do
  read -r program file <<< "$page"
  text=$(page_text "$P/share/man/$file")
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "EXIT STATUS" FILES ENVIRONMENT "SEE ALSO"; do
    check "$program's page has $section" grep -qx "$section" <<< "$text"
  done
  for option in $("$P/bin/$program" --help | grep -o -- '--[a-z-]*[a-z]' | sort -u); do
    check "$program's page has $option" grep -q -- "$option" <<< "$text"
  done
  status=$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<< "$text")
  codes=$window_codes
  [ "$program" = korvid-capture ] && codes=$capture_codes
  for code in $codes; do
    check "$program's page gives exit status $code" grep -Eq "^ +$code( |$)" <<< "$status"
  done
done

# The Debian package, made from another folder: the package and CPack's staging folder go
# into the build folder, nothing into the folder it is made from.
mkdir "$scratch/elsewhere"
(cd "$scratch/elsewhere" && cpack -G DEB --config "$build/CPackConfig.cmake" > /dev/null)
check "cpack writes nothing where it is started" test -z "$(ls -A "$scratch/elsewhere")"
check "cpack writes the package into the build folder" compgen -G "$build/korvid_*.deb"
mkdir "$scratch/deb"
mv "$build"/korvid_*.deb "$scratch/deb/" 2> /dev/null || true
rm -rf "$build/_CPack_Packages"
deb=$(ls "$scratch"/deb/korvid_*.deb 2> /dev/null) ||
  { echo "FAILED: no package made"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libxmp libpng libdeflate libx11 zlib1g; do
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
