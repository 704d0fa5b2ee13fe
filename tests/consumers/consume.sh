#!/bin/bash
# Builds small C, C++ and Fortran programs and the example programs against
# an installed satutil in PREFIX, through pkg-config and find_package only,
# and runs them.
# usage: consume.sh PREFIX SOURCE_DIR WORK_DIR
set -euo pipefail
mkdir -p "$3"
prefix=$(cd "$1" && pwd) src=$(cd "$2" && pwd) work=$(cd "$3" && pwd)

pcdir=$(dirname "$(find "$prefix" -name satutil.pc | head -n1)")
export PKG_CONFIG_PATH=$pcdir
# A packaged satutil.pc names its prefix (/usr) as it is: unpacked into a
# scratch root, that root is the system root pkg-config puts before it.
pc_prefix=$(pkg-config --variable=prefix satutil)
sysroot=""
if [ "${pc_prefix#/}" != "$pc_prefix" ] && [ "${prefix%"$pc_prefix"}" != "$prefix" ]; then
  sysroot=${prefix%"$pc_prefix"}
  export PKG_CONFIG_SYSROOT_DIR=$sysroot
fi
# pkgconf puts the system root before the variables too; pkg-config does not.
libdir=$(pkg-config --variable=libdir satutil)
[ -z "$sysroot" ] || [ "${libdir#"$sysroot"}" != "$libdir" ] || libdir=$sysroot$libdir
step() { echo "== $*"; }

step "C11 through pkg-config"
cc -std=c11 -Wall -Wextra -Werror -o "$work/c_app" "$src/c_app/main.c" \
  $(pkg-config --cflags --libs satutil) -Wl,-rpath,"$libdir"
"$work/c_app"

step "C11 against the static library through pkg-config --static"
cc -std=c11 -Wall -Wextra -Werror -o "$work/c_app_static" "$src/c_app/main.c" \
  $(pkg-config --cflags satutil) "$libdir/libsatutil.a" $(pkg-config --static --libs-only-other --libs-only-l satutil | sed 's/-lsatutil//')
"$work/c_app_static"

step "C++ through find_package(satutil CONFIG)"
cmake -S "$src/cxx_app" -B "$work/cxx_build" -DCMAKE_PREFIX_PATH="$prefix" > "$work/cxx_configure.log"
cmake --build "$work/cxx_build" > "$work/cxx_build.log"
"$work/cxx_build/cxx_app"
"$work/cxx_build/cxx_app_static"

step "Fortran through pkg-config"
gfortran -o "$work/fortran_app" "$src/fortran_app/main.f90" \
  $(pkg-config --libs satutil) -Wl,-rpath,"$libdir"
(cd "$src/fortran_app" && "$work/fortran_app")
step "the example programs through find_package, run on the sample track"
root=$(cd "$src/../.." && pwd)
cmake -S "$root/examples" -B "$work/examples_build" -DCMAKE_PREFIX_PATH="$prefix" > "$work/examples_configure.log"
cmake --build "$work/examples_build" -j 4 > "$work/examples_build.log"
(cd "$root" && "$work/examples_build/track_resample" par=data/tracks/sample_track.par ofile="$work/resampled.txt")
test "$(wc -l < "$work/resampled.txt")" -eq 452
echo "all consumers built and ran"
