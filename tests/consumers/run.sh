#!/bin/bash
# Installs the build into a scratch prefix, builds and runs the consumers
# against it, and runs the installed programs as a user would: from a prefix
# that is not on the library path, the sample parameter file from its
# installed place.
# usage: run.sh BUILD_DIR SOURCE_DIR WORK_DIR [PROGRAMS]
#   PROGRAMS: yes (the default) when the build has the example programs, no if not
set -euo pipefail
build=$1 src=$2 work=$3 programs=${4:-yes}
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

bash "$src/consume.sh" "$prefix" "$src" "$work"
[ "$programs" = yes ] || exit 0

echo "== the installed programs, from their prefix only"
unset LD_LIBRARY_PATH
"$prefix/bin/track_resample" help > "$work/help.txt"
grep -q '^Resamples a ground track' "$work/help.txt"
"$prefix/bin/satutil-options-demo" help > /dev/null
"$prefix/bin/satutil-argpar-demo" help 2> /dev/null
"$prefix/bin/satutil-swap-dump" "$work/swap.bin" > /dev/null
test -f "$prefix/share/man/man1/track_resample.1"
data=$prefix/share/satutil
(cd "$work" && MRDATAROOT=$data "$prefix/bin/track_resample" par="$data/tracks/sample_track.par" > /dev/null)
test "$(wc -l < "$work/sample_track_resampled.txt")" -eq 452
echo "the installed programs ran"
