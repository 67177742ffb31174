#!/usr/bin/python3
"""The reference for the .xlsx timing: python3-xlsxwriter in constant-memory
mode writing the same sheets as workbook_write (65535 rows a sheet, a header
row on each, the same values, formats, fonts and column widths).

  reference_xlsxwriter.py FILE ROWS FLOAT_COLUMNS"""

import datetime
import sys
import time

import xlsxwriter

path, rows, columns = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
start = datetime.datetime(2024, 1, 1)
per_sheet = 65535

begin = time.monotonic()
book = xlsxwriter.Workbook(path, {"constant_memory": True})
header = book.add_format({"font_name": "Arial", "font_size": 10, "bold": True})
date = book.add_format({"font_name": "Arial", "font_size": 10, "num_format": "yyyy-mm-dd hh:mm:ss"})
number = book.add_format({"font_name": "Arial", "font_size": 10, "num_format": "0.###"})
labels = ["날짜"] + ["센서%d 변위" % (c + 1) for c in range(columns)]
first = 0
while True:
    ws = book.add_worksheet("데이터" if first == 0 else "Sheet%d" % (len(book.worksheets()) + 1))
    ws.set_column(0, 0, 21)
    ws.set_column(1, columns, 13)
    for c, label in enumerate(labels):
        ws.write_string(0, c, label, header)
    end = min(rows, first + per_sheet)
    for r in range(first, end):
        row = r - first + 1
        ws.write_datetime(row, 0, start + datetime.timedelta(minutes=r), date)
        for c in range(columns):
            ws.write_number(row, c + 1, ((r * 7 + c * 13) % 10000) / 1000.0 - 5.0, number)
    first = end
    if first >= rows:
        break
book.close()
print("%s: %d rows x %d columns in %.3f s" % (path, rows, columns + 1, time.monotonic() - begin))
