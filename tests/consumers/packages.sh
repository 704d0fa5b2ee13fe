#!/bin/bash
# Unpacks the Debian packages into a scratch root (nothing is installed on
# the machine), builds and runs the consumers against that root only, and
# runs the packaged track_resample on the packaged sample and the packaged
# form generator on it.
# usage: packages.sh PACKAGE_DIR SOURCE_DIR WORK_DIR
set -euo pipefail
rm -rf "$3"
mkdir -p "$3"
debs=$(cd "$1" && pwd) src=$(cd "$2" && pwd) work=$(cd "$3" && pwd)
root=$work/root
for name in libsatutil1 libsatutil-dev satutil-examples satutil-paramform; do
  dpkg-deb -x "$(ls "$debs/${name}_"*.deb)" "$root"
done

# The library sits in the multiarch folder, as Debian's own do.
libdir=$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
test -f "$libdir/libsatutil.so.1"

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
echo "the packages work from a scratch root"
