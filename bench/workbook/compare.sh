#!/usr/bin/env bash
# Times workbook_write beside the Python reference writers on the same table,
# in one run, medians of RUNS runs each (default 3):
#   bench/workbook/compare.sh [ROWS] [FLOAT_COLUMNS]   (default 1000000 x 10)
# Our .xlsx is timed on every core the process may use and on one (taskset);
# BASE_BUILD names a build of another revision to time beside ours.
# Targets: .xlsx at most 0.06 of python3-xlsxwriter (constant memory) and at
# most 3 times our .xls of the same table, peak at most 64 MB; .xls at most
# 0.05 of python3-xlwt and at most 50 MB.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tool=${BUILD_DIR:-$root/build}/bench/workbook/workbook_write
rows=${1:-1000000}
columns=${2:-10}
runs=${RUNS:-3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() {  # label command... -> "median-seconds peak-kilobytes"
  local label=$1; shift
  : >"$out/all"
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$out/time" "$@" >/dev/null
    cat "$out/time" >>"$out/all"
  done
  sort -n "$out/all" | awk -v l="$label" -v n="$runs" '
    { s[NR] = $1; if ($2 > k) k = $2 }
    END { m = s[int((n + 1) / 2)]; printf "%-28s %8.2f s %8.1f MB  (runs:", l, m, k / 1024
          for (i = 1; i <= n; ++i) printf " %.2f", s[i]; printf ")\n" }' >&2
  sort -n "$out/all" | awk -v n="$runs" '{ s[NR] = $1; if ($2 > k) k = $2 } END { print s[int((n + 1) / 2)], k }'
}

cores=$(nproc)
echo "$rows rows x (date + $columns floats), $cores cores, median of $runs" >&2
read -r ours_x ours_x_kb < <(run "workbook_write .xlsx" "$tool" "$out/ours.xlsx" "$rows" "$columns")
read -r ours_x1 _ < <(run "workbook_write .xlsx, 1 core" taskset -c 0 "$tool" "$out/ours1.xlsx" "$rows" "$columns")
if [[ -n ${BASE_BUILD:-} ]]; then
  run "base .xlsx" "$BASE_BUILD/bench/workbook/workbook_write" "$out/base.xlsx" "$rows" "$columns" >/dev/null
fi
read -r ref_x _ < <(run "xlsxwriter .xlsx" /usr/bin/python3 "$here/reference_xlsxwriter.py" "$out/ref.xlsx" "$rows" "$columns")
read -r ours_b ours_kb < <(run "workbook_write .xls" "$tool" "$out/ours.xls" "$rows" "$columns")
read -r ref_b _ < <(run "xlwt .xls" /usr/bin/python3 "$here/reference_xlwt.py" "$out/ref.xls" "$rows" "$columns")
ls -l "$out"/*.xls* | awk '{ printf "%-40s %8.1f MB\n", $9, $5 / 1e6 }' | sed "s|$out/||" >&2
awk -v a="$ours_x" -v a1="$ours_x1" -v b="$ref_x" -v x="$ours_b" -v k="$ours_x_kb" 'BEGIN {
  printf ".xlsx: %.3f of xlsxwriter (target <= 0.06; one core %.3f), %.2f x our .xls (target <= 3; one core %.2f), peak %.1f MB (target <= 64)\n",
         a / b, a1 / b, a / x, a1 / x, k / 1024 }'
awk -v a="$ours_b" -v b="$ref_b" -v k="$ours_kb" \
  'BEGIN { printf ".xls:  %.4f of xlwt (target <= 0.05), peak %.1f MB (target <= 50)\n", a / b, k / 1024 }'
