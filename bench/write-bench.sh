#!/usr/bin/env bash
# The writing commands of two builds side by side: add, backup and rebuild on a log of 20,000 fill-ups,
# each as a whole command, the two builds alternated run by run so that a drift of the machine's speed
# hits both; prints the medians and their ratios (the first build over the second).
#   bench/write-bench.sh BUILD_DIR BASE_BUILD_DIR     (e.g. build/ and the build of an earlier commit)
set -euo pipefail
cd "$(dirname "$0")/.."
new="${1:?usage: bench/write-bench.sh BUILD_DIR BASE_BUILD_DIR}/src/cli/milebook-cli"
old="${2:?usage: bench/write-bench.sh BUILD_DIR BASE_BUILD_DIR}/src/cli/milebook-cli"
store_bench="$1/bench/store_bench"
runs=21
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$store_bench" make "$work" >/dev/null
# 20,000 fill-ups: room for the adds, a log of fifteen years' weekly fill-ups and more.
python3 - "$work/Milebook.dbf" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read()[:256 * 20001])
struct.pack_into('<H', data, 252, 20001)
open(sys.argv[1], 'wb').write(data)
PY
mkdir "$work/new" "$work/old"
cp "$work/Milebook.dbf" "$work/new/" && cp "$work/Milebook.dbf" "$work/old/"
# An add of the same figures twice is asked about by builds that know --yes.
yes_of() { "$1" help add 2>/dev/null | grep -q -- --yes && echo --yes || :; }
new_yes=$(yes_of "$new"); old_yes=$(yes_of "$old")

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
once() { # times-file command...
    local out=$1; shift
    local t0; t0=$(now)
    "$@" >/dev/null 2>&1 || { echo "write-bench: failed: $*" >&2; exit 1; }
    echo $(( $(now) - t0 )) >>"$out"
}
for _ in $(seq $runs); do
    # shellcheck disable=SC2086
    once "$work/new.add" "$new" -C "$work/new" add $new_yes 312.5 40.1 58.20
    # shellcheck disable=SC2086
    once "$work/old.add" "$old" -C "$work/old" add $old_yes 312.5 40.1 58.20
    once "$work/new.backup" "$new" -C "$work/new" backup
    once "$work/old.backup" "$old" -C "$work/old" backup
    once "$work/new.rebuild" "$new" -C "$work/new" rebuild
    once "$work/old.rebuild" "$old" -C "$work/old" rebuild
done
for c in add backup rebuild; do
    awk -v c="$c" -v a="$(median <"$work/new.$c")" -v b="$(median <"$work/old.$c")" \
        'BEGIN {printf "%-8s %7.2f ms against %7.2f ms   ratio %.2f (target at most 1.1)\n", c, a/1e6, b/1e6, a/b}'
done
