#!/usr/bin/python3
"""The reference for the .xls timing: python3-xlwt writing the same sheets as
workbook_write (65535 rows a sheet, a header row on each, the same values,
formats, fonts and column widths).

  reference_xlwt.py FILE ROWS FLOAT_COLUMNS"""

import datetime
import sys
import time

import xlwt

path, rows, columns = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
start = datetime.datetime(2024, 1, 1)
per_sheet = 65535

begin = time.monotonic()
book = xlwt.Workbook(encoding="utf-8")
header = xlwt.easyxf("font: name Arial, bold on")
date = xlwt.easyxf("font: name Arial", num_format_str="yyyy-mm-dd hh:mm:ss")
number = xlwt.easyxf("font: name Arial", num_format_str="0.###")
labels = ["날짜"] + ["센서%d 변위" % (c + 1) for c in range(columns)]
first = 0
sheets = 0
while True:
    sheets += 1
    ws = book.add_sheet("데이터" if first == 0 else "Sheet%d" % sheets)
    ws.col(0).width = 21 * 256
    for c in range(columns):
        ws.col(c + 1).width = 13 * 256
    for c, label in enumerate(labels):
        ws.write(0, c, label, header)
    end = min(rows, first + per_sheet)
    for r in range(first, end):
        row = ws.row(r - first + 1)
        row.set_cell_number(0, 45292.0 + r / 1440.0, date)
        for c in range(columns):
            row.set_cell_number(c + 1, ((r * 7 + c * 13) % 10000) / 1000.0 - 5.0, number)
        if (r - first) % 5000 == 4999:
            ws.flush_row_data()
    first = end
    if first >= rows:
        break
book.save(path)
print("%s: %d rows x %d columns in %.3f s" % (path, rows, columns + 1, time.monotonic() - begin))
