#!/usr/bin/env bash
# Whole-process "kvelo-query" runs against the sqlite3 command line (FTS5 and
# B-tree indexes) on the same documents: the ten bases of the search
# benchmark as one program folder, and an SQLite database made from the same
# manifests by bench_search_sqlite. Each query kind prints its sorted result
# list (newest first, then by title) in both tools. Runs alternate A B A B;
# the medians of wall time and of peak memory are printed per tool, with the
# ratio of the medians.
# Usage: compare.sh BUILD_DIR [RUNS]   (BUILD_DIR configured with -DKVELO_BENCH=ON)
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
runs=${2:-9}
work=/tmp/kvelo-bench-search
find_exe() { find "$build" -name "$1" -type f -perm -u+x | head -n 1; }
query=$(find_exe kvelo-query)
bench=$(find_exe bench_search)
generator=$(find_exe bench_search_sqlite)

# The bases (built once by the benchmark), the program folder and the database.
"$bench" --benchmark_filter='^BM_NumberLookup$' --benchmark_min_time=0.001 >/dev/null 2>&1
program=$work/program
mkdir -p "$program/DATA" "$work/home"
ln -sf "$work/base0.phb" "$program/DATA/base0.phb"
for i in 1 2 3 4 5 6 7 8 9; do ln -sf "$work/base$i.phb" "$program/DATA/base$i.grp"; done
printf '[LangBases]\nGroup=.grp\n' >"$program/kvel.ini"
db=$work/documents.sqlite
[ -s "$db" ] || "$generator" | sqlite3 "$db"
mapfile -t words < <("$generator" words)
prefix=${words[0]:0:3}
export XDG_DATA_HOME=$work/home XDG_CONFIG_HOME=$work/home

list="SELECT id, date, title FROM docs"
order="ORDER BY date DESC, title"
names=(open number title_prefix two_word_text date_period in_force four_criteria)
# Arguments separated by "|".
kvelo_args=(
  "bases"
  "find|--number|N-1234"
  "find|--title|$prefix"
  "find|--text|${words[1]} ${words[2]}|--whole"
  "find|--date|01.01.2001|31.12.2001"
  "find|--valid"
  "find|--organ|7|--text|${words[3]}|--date|01.01.2000|31.12.2010|--valid"
)
sqls=(
  "SELECT count(*) FROM docs"
  "$list WHERE number = 'N-1234' $order"
  "$list WHERE id IN (SELECT rowid FROM titles WHERE titles MATCH '\"$prefix\"*') $order"
  "$list WHERE id IN (SELECT rowid FROM texts WHERE texts MATCH '\"${words[1]}\" \"${words[2]}\"') $order"
  "$list WHERE date BETWEEN '2001-01-01' AND '2001-12-31' $order"
  "$list WHERE excluded = 0 $order"
  "$list WHERE organ = 7 AND date BETWEEN '2000-01-01' AND '2010-12-31' AND excluded = 0
     AND id IN (SELECT rowid FROM texts WHERE texts MATCH '\"${words[3]}\"') $order"
)

# One run: "milliseconds peak-KB" of the command.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(tail -n 1 "$work/rss")"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-14s %12s %10s %12s %10s %7s\n' query kvelo_ms kvelo_MB sqlite_ms sqlite_MB ratio
for i in "${!names[@]}"; do
  IFS='|' read -r -a args <<<"${kvelo_args[$i]}"
  a=() b=()
  measure "$query" --root "$program" "${args[@]}" >/dev/null # warm-up
  measure sqlite3 "$db" "${sqls[$i]}" >/dev/null
  for _ in $(seq "$runs"); do
    a+=("$(measure "$query" --root "$program" "${args[@]}")")
    b+=("$(measure sqlite3 -separator $'\t' "$db" "${sqls[$i]}")")
  done
  at=$(printf '%s\n' "${a[@]}" | cut -d' ' -f1 | median)
  am=$(printf '%s\n' "${a[@]}" | cut -d' ' -f2 | median)
  bt=$(printf '%s\n' "${b[@]}" | cut -d' ' -f1 | median)
  bm=$(printf '%s\n' "${b[@]}" | cut -d' ' -f2 | median)
  awk -v n="${names[$i]}" -v at="$at" -v am="$am" -v bt="$bt" -v bm="$bm" 'BEGIN {
    printf "%-14s %12.1f %10.1f %12.1f %10.1f %7.2f\n", n, at / 1000, am / 1024, bt / 1000, bm / 1024, at / bt }'
done
