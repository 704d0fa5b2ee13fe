#!/bin/bash
# Builds the Debian packages a second time, from another folder and, where
# this runs as root, with the satutil packages of the first build installed
# (in a private mount namespace over /usr, /var and /etc, so the machine
# itself is left as it was), and checks that every package is byte for byte
# the same as the first build's.
# usage: tests/reproducible/check.sh FIRST_BUILD_DIR SECOND_BUILD_DIR
#   FIRST_BUILD_DIR: made by scripts/package; SECOND_BUILD_DIR: made here.
set -euo pipefail
cd "$(dirname "$0")/../.."
first=$1 second=$2
[ -d "$first/packages" ] || { echo "no packages in $first: run scripts/package $first" >&2; exit 2; }
first=$(cd "$first" && pwd)
# The same commit gives the same SOURCE_DATE_EPOCH to both builds.
unset SOURCE_DATE_EPOCH

installed=no
if [ "$(id -u)" -eq 0 ] && unshare -m true 2> /dev/null; then
  installed=yes
  upper=$(mktemp -d)
  trap 'rm -rf "$upper"' EXIT
  unshare -m bash -euo pipefail -c '
    upper=$1 first=$2 second=$3
    mount --make-rprivate /
    for d in usr var etc; do
      mkdir -p "$upper/$d/u" "$upper/$d/w"
      mount -t overlay overlay -o "lowerdir=/$d,upperdir=$upper/$d/u,workdir=$upper/$d/w" "/$d"
    done
    dpkg -i "$first"/packages/libsatutil1_*.deb "$first"/packages/satutil-data_*.deb \
      "$first"/packages/libsatutil-dev_*.deb > "$upper/dpkg.log"
    scripts/package "$second" > "$upper/package.log" || { cat "$upper/package.log"; exit 1; }
  ' bash "$upper" "$first" "$second"
else
  scripts/package "$second" > /dev/null
fi
second=$(cd "$second" && pwd)

same=yes
a=$(cd "$first/packages" && ls ./*.deb) b=$(cd "$second/packages" && ls ./*.deb)
if [ "$a" != "$b" ]; then
  echo "the builds made different packages:"
  diff <(echo "$a") <(echo "$b") || true
  same=no
fi
for deb in $a; do
  [ -f "$second/packages/$deb" ] || continue
  if ! cmp -s "$first/packages/$deb" "$second/packages/$deb"; then
    echo "differs: ${deb#./}"
    diff <(dpkg-deb -I "$first/packages/$deb") <(dpkg-deb -I "$second/packages/$deb") || true
    diff <(dpkg-deb -c "$first/packages/$deb") <(dpkg-deb -c "$second/packages/$deb") || true
    same=no
  fi
done
[ $same = yes ] || { echo "the packages are not reproducible (diffoscope shows where)" >&2; exit 1; }
echo "$(echo "$a" | wc -w) packages byte for byte the same from $first and $second" \
  "($( [ $installed = yes ] && echo "the second with the first's libsatutil1, satutil-data and libsatutil-dev installed" || echo "no satutil package installed: not root"))"
