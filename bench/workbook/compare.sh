#!/usr/bin/env bash
# Times workbook_write beside the Python reference writers on the same table:
#   bench/workbook/compare.sh [ROWS] [FLOAT_COLUMNS]   (default 1000000 x 10)
# Prints wall time and peak memory of each and our share of the reference's
# time. Targets: .xlsx at most 0.4 of python3-xlsxwriter (constant memory);
# .xls at most 0.05 of python3-xlwt and at most 50 MB.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tool=${BUILD_DIR:-$root/build}/bench/workbook/workbook_write
rows=${1:-1000000}
columns=${2:-10}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() {  # label command... -> "seconds kilobytes"
  local label=$1; shift
  /usr/bin/time -f "%e %M" -o "$out/time" "$@" >/dev/null
  read -r secs kb <"$out/time"
  awk -v l="$label" -v s="$secs" -v k="$kb" 'BEGIN { printf "%-22s %8.2f s %8.1f MB\n", l, s, k / 1024 }' >&2
  echo "$secs $kb"
}

echo "$rows rows x (date + $columns floats)" >&2
read -r ours_x _ < <(run "workbook_write .xlsx" "$tool" "$out/ours.xlsx" "$rows" "$columns")
read -r ref_x _ < <(run "xlsxwriter .xlsx" /usr/bin/python3 "$here/reference_xlsxwriter.py" "$out/ref.xlsx" "$rows" "$columns")
read -r ours_b ours_kb < <(run "workbook_write .xls" "$tool" "$out/ours.xls" "$rows" "$columns")
read -r ref_b _ < <(run "xlwt .xls" /usr/bin/python3 "$here/reference_xlwt.py" "$out/ref.xls" "$rows" "$columns")
awk -v a="$ours_x" -v b="$ref_x" 'BEGIN { printf ".xlsx: %.3f of xlsxwriter (target <= 0.4)\n", a / b }'
awk -v a="$ours_b" -v b="$ref_b" -v k="$ours_kb" \
  'BEGIN { printf ".xls:  %.4f of xlwt (target <= 0.05), peak %.1f MB (target <= 50)\n", a / b, k / 1024 }'
