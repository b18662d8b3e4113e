#!/usr/bin/env bash
# milebook-cli average, stats and export on 65,535 records against sqlite3 doing the same over a table of the
# same records, each as a whole command, alternated; prints the medians and their ratios.
#   bench/cli-bench.sh [BUILD_DIR]      (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
cli="$build/src/cli/milebook-cli"
store_bench="$build/bench/store_bench"
runs=11
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$store_bench" make "$work"
"$store_bench" sql "$work" | sqlite3 "$work/trips.db"

usable="invalid = 0 AND garbage = 0 AND abs(miles) >= 0.009 AND abs(litres) >= 0.009"
sums="SELECT count(*), sum(miles), sum(litres), sum(cost) FROM trips WHERE $usable"
months="SELECT substr(day, 7, 2) || substr(day, 4, 2) AS month, count(*), sum(miles), sum(litres), sum(cost), sum(miles) / sum(litres) * 4.546092, 100 * sum(litres) / (sum(miles) * 1.609344) FROM trips WHERE $usable GROUP BY month ORDER BY month"
rows="SELECT day, printf('%.2f', miles), printf('%.2f', litres), printf('%.2f', cost), printf('%.2f', miles / litres * 4.546092) FROM trips WHERE $usable ORDER BY rowid"

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
time_runs() { # name command...
    local out="$work/$1.times"; shift
    for _ in $(seq $runs); do
        local t0; t0=$(now)
        "$@" >/dev/null 2>&1
        echo $(( $(now) - t0 )) >>"$out"
    done
}
compare() { # label a-name b-name
    local a b
    a=$(median <"$work/$2.times"); b=$(median <"$work/$3.times")
    awk -v l="$1" -v a="$a" -v b="$b" 'BEGIN {printf "%-8s milebook-cli %7.1f ms   sqlite3 %7.1f ms   ratio %.2f (target at most 1)\n", l, a/1e6, b/1e6, a/b}'
}

rm -f "$work"/*.times
for _ in 1 2; do # alternate, so a drift of the machine's speed hits both
    time_runs cli_avg "$cli" -C "$work" average
    time_runs sql_avg sqlite3 "$work/trips.db" "$sums"
    time_runs cli_stats "$cli" -C "$work" stats
    time_runs sql_stats sqlite3 "$work/trips.db" "$months"
    time_runs cli_csv "$cli" -C "$work" export "$work/cli.csv"
    time_runs sql_csv sh -c "sqlite3 -csv '$work/trips.db' \"$rows\" > '$work/sql.csv'"
done
compare average cli_avg sql_avg
compare stats cli_stats sql_stats
compare export cli_csv sql_csv
echo "rows: milebook-cli $(wc -l <"$work/cli.csv"), sqlite3 $(wc -l <"$work/sql.csv")"
