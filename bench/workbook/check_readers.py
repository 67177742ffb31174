#!/usr/bin/python3
"""Reads an .xlsx file of workbook_write back cell by cell, with openpyxl and
with LibreOffice (soffice --headless --convert-to csv, every sheet), and holds
every cell against the generated table (GeneratedTable.h): sheet names, the
65535-row split with a header on each sheet, dates and their format, numbers
and their "0.###" format.

  check_readers.py FILE ROWS FLOAT_COLUMNS [SHEET_NAME]"""

import csv
import datetime
import glob
import os
import subprocess
import sys
import tempfile
import time

import openpyxl

path, rows, columns = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
first_name = sys.argv[4] if len(sys.argv) > 4 else "데이터"
per_sheet = 65535
start = datetime.datetime(2024, 1, 1)
sheet_count = max(1, (rows + per_sheet - 1) // per_sheet)
names = [first_name] + ["Sheet%d" % (i + 1) for i in range(1, sheet_count)]
header = ["날짜"] + ["센서%d 변위" % c for c in range(1, columns + 1)]


def value(r, c):
    return ((r * 7 + (c - 1) * 13) % 10000) / 1000.0 - 5.0


def shown(v):  # "0.###"
    text = ("%.3f" % v).rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


wrong = []


def check(ok, what):
    if not ok and len(wrong) < 20:
        wrong.append(what)


# openpyxl: values, types and formats of every cell.
begin = time.monotonic()
book = openpyxl.load_workbook(path, read_only=True)
check(book.sheetnames == names, "openpyxl sheet names %r" % book.sheetnames[:3])
cells = 0
for s, ws in enumerate(book.worksheets):
    base = s * per_sheet
    count = min(per_sheet, rows - base)
    seen = 0
    for i, row in enumerate(ws.iter_rows()):
        if i == 0:
            check([c.value for c in row] == header, "openpyxl header of %s" % ws.title)
            check(all(c.font.b for c in row), "openpyxl header bold")
            continue
        r = base + i - 1
        seen += 1
        d = row[0]
        check(d.value == start + datetime.timedelta(minutes=r) and d.number_format == "yyyy-mm-dd hh:mm:ss",
              "openpyxl date %s!A%d: %r %r" % (ws.title, i + 1, d.value, d.number_format))
        for c in range(1, columns + 1):
            cell = row[c]
            check(cell.value == value(r, c) and cell.number_format == "0.###",
                  "openpyxl %s row %d col %d: %r %r" % (ws.title, i + 1, c, cell.value, cell.number_format))
        cells += columns + 1
    check(seen == count, "openpyxl rows of %s: %d, want %d" % (ws.title, seen, count))
print("openpyxl: %d sheets, %d cells held against the table in %.1f s" % (len(book.sheetnames), cells,
                                                                          time.monotonic() - begin))

# LibreOffice: every sheet as shown, one CSV file each.
begin = time.monotonic()
with tempfile.TemporaryDirectory() as out:
    subprocess.run(["soffice", "--headless", "--norestore", "--convert-to",
                    'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1',
                    "--outdir", out, path], check=True, capture_output=True, timeout=1800)
    stem = os.path.splitext(os.path.basename(path))[0]
    files = {os.path.basename(f)[len(stem) + 1:-4]: f for f in glob.glob(os.path.join(out, "*.csv"))}
    check(sorted(files) == sorted(names), "LibreOffice sheets %r" % sorted(files)[:3])
    cells = 0
    for s, name in enumerate(names):
        if name not in files:
            continue
        base = s * per_sheet
        count = min(per_sheet, rows - base)
        with open(files[name], encoding="utf-8", newline="") as f:
            lines = list(csv.reader(f))
        check(lines[0] == header, "LibreOffice header of %s: %r" % (name, lines[0][:3]))
        check(len(lines) - 1 == count, "LibreOffice rows of %s: %d, want %d" % (name, len(lines) - 1, count))
        for i, line in enumerate(lines[1:]):
            r = base + i
            want = [(start + datetime.timedelta(minutes=r)).strftime("%Y-%m-%d %H:%M:%S")]
            want += [shown(value(r, c)) for c in range(1, columns + 1)]
            check(line == want, "LibreOffice %s row %d: %r, want %r" % (name, i + 2, line[:3], want[:3]))
            cells += len(line)
print("LibreOffice: %d sheets, %d cells held against the table in %.1f s" % (len(files), cells,
                                                                             time.monotonic() - begin))
for w in wrong:
    print("WRONG:", w)
sys.exit(1 if wrong else 0)
