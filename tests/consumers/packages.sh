#!/bin/bash
# Unpacks the Debian packages into a scratch root (nothing is installed on
# the machine), builds and runs the consumers against that root only, runs
# the packaged track_resample on the packaged sample and the packaged form
# generator on it, and, as root, runs a program linked against libsatutil1
# in a root that holds only that package, its data and the program's own
# libraries, as an installed system would.
# usage: packages.sh PACKAGE_DIR SOURCE_DIR WORK_DIR
set -euo pipefail
rm -rf "$3"
mkdir -p "$3"
debs=$(cd "$1" && pwd) src=$(cd "$2" && pwd) work=$(cd "$3" && pwd)
root=$work/root
deb() { ls "$debs/$1_"*.deb; }
for name in libsatutil1 satutil-data libsatutil-dev libsatutil-doc satutil-examples satutil-paramform; do
  dpkg-deb -x "$(deb $name)" "$root"
done

# The library sits in the multiarch folder, as Debian's own do; the
# packaged satutil.pc names /usr itself.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=$root/usr/lib/$multiarch
test -f "$libdir/libsatutil.so.1"
grep -qx 'prefix=/usr' "$libdir/pkgconfig/satutil.pc"
test -f "$root/usr/share/doc/libsatutil-doc/html/index.html"
for page in track_resample satutil-options-demo satutil-argpar-demo satutil-swap-dump satutil-paramform; do
  test -f "$root/usr/share/man/man1/$page.1.gz"
done

bash "$src/consume.sh" "$root/usr" "$src" "$work"

echo "== the packaged track_resample on the packaged sample"
# Installed, the library is on the loader's path; unpacked here, it is not.
data=$root/usr/share/satutil
(cd "$work" && LD_LIBRARY_PATH=$libdir MRDATAROOT=$data "$root/usr/bin/track_resample" \
  par="$data/tracks/sample_track.par" > /dev/null)
test "$(wc -l < "$work/sample_track_resampled.txt")" -eq 452
echo "== the packaged satutil-paramform on the packaged track_resample"
(cd "$work" && LD_LIBRARY_PATH=$libdir "$root/usr/bin/satutil-paramform" -o form.html \
  "$root/usr/bin/track_resample")
grep -q '<title>' "$work/form.html"

echo "== a program linked against libsatutil1 alone looks formats up without MRDATAROOT"
if [ "$(id -u)" -ne 0 ]; then
  echo "(not root: no chroot, left out)"
else
  jail=$work/jail
  for name in libsatutil1 satutil-data; do dpkg-deb -x "$(deb $name)" "$jail"; done
  mkdir -p "$jail/usr/bin"
  cc -std=c11 -Wall -Wextra -Werror -I"$root/usr/include" -o "$jail/usr/bin/format_lookup" \
    "$src/format_lookup/main.c" -L"$libdir" -lsatutil
  # The program's other libraries and the loader come from this machine.
  LD_LIBRARY_PATH=$jail/usr/lib/$multiarch ldd "$jail/usr/bin/format_lookup" |
    grep -oE '(^|[[:space:]])/[^ ]+' | grep -v "^[[:space:]]*$jail" | while read -r lib; do
    mkdir -p "$jail$(dirname "$lib")"
    cp -L "$lib" "$jail$lib"
  done
  out=$(env -u MRDATAROOT chroot "$jail" /usr/bin/format_lookup)
  test "$out" = "HDF5 tif 7"
  echo "$out"
fi
echo "the packages work from a scratch root"
