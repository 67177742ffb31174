#!/usr/bin/python3
"""Reads a saved workbook back with readers that are not ours and prints what
it holds as JSON: per sheet its name, row count, header, the header's
boldness, and the listed data rows (all of them, or those named by --rows) as
[value, kind, number format, font]. Kinds: "n" number, "d" date (value in ISO
form), "s" text, "" empty.

  readback.py FILE [--rows 0,1,-1]

.xlsx: openpyxl; .xls: xlrd; .htm/.html: html.parser; .rtf: a small RTF
tokenizer (cells by \\cell, rows by \\row, \\uN? decoded)."""

import datetime
import html.parser
import json
import re
import sys


def pick(count, wanted):
    if wanted is None:
        return list(range(count))
    out = []
    for part in wanted.split(","):
        i = int(part)
        if i < 0:
            i += count
        if 0 <= i < count:
            out.append(i)
    return out


def read_xlsx(path, wanted):
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=False)
    sheets = []
    for ws in book.worksheets:
        rows = list(ws.iter_rows())
        header = [c.value for c in rows[0]] if rows else []
        data = rows[1:]
        listed = {}
        for i in pick(len(data), wanted):
            cells = []
            for c in data[i]:
                v = c.value
                if v is None:
                    cells.append([None, "", c.number_format, c.font.name])
                elif c.is_date:
                    cells.append([v.isoformat(), "d", c.number_format, c.font.name])
                elif isinstance(v, (int, float)):
                    cells.append([v, "n", c.number_format, c.font.name])
                else:
                    cells.append([v, "s", c.number_format, c.font.name])
            listed[i] = cells
        widths = [ws.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width for i in range(len(header))]
        sheets.append({"name": ws.title, "dataRows": len(data), "header": header,
                       "headerBold": bool(rows) and all(c.font.b for c in rows[0]),
                       "rows": listed, "widths": widths})
    return sheets


def read_xls(path, wanted):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for ws in book.sheets():
        header = ws.row_values(0) if ws.nrows else []
        bold = ws.nrows > 0 and all(book.font_list[book.xf_list[c.xf_index].font_index].bold for c in ws.row(0))
        listed = {}
        for i in pick(max(ws.nrows - 1, 0), wanted):
            cells = []
            for c in ws.row(i + 1):
                xf = book.xf_list[c.xf_index]
                fmt = book.format_map[xf.format_key].format_str
                font = book.font_list[xf.font_index].name
                if c.ctype == xlrd.XL_CELL_DATE:
                    v = xlrd.xldate_as_datetime(c.value, book.datemode)
                    cells.append([v.isoformat(), "d", fmt, font])
                elif c.ctype == xlrd.XL_CELL_NUMBER:
                    cells.append([c.value, "n", fmt, font])
                elif c.ctype == xlrd.XL_CELL_TEXT:
                    cells.append([c.value, "s", fmt, font])
                else:
                    cells.append([None, "", fmt, font])
            # xlrd leaves out empty cells at a row's end
            cells += [[None, "", "", ""]] * (len(header) - len(cells))
            listed[i] = cells
        widths = [ws.colinfo_map[i].width / 256.0 if i in ws.colinfo_map else None for i in range(len(header))]
        sheets.append({"name": ws.name, "dataRows": max(ws.nrows - 1, 0), "header": header,
                       "headerBold": bool(bold), "rows": listed, "widths": widths})
    return sheets


class HtmlTables(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.names, self.tables, self.cell, self.heading = [], [], None, None

    def handle_starttag(self, tag, attrs):
        if tag == "h2":
            self.heading = ""
        elif tag == "table":
            self.tables.append([])
        elif tag == "tr":
            self.tables[-1].append([])
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag == "h2":
            self.names.append(self.heading)
            self.heading = None
        elif tag in ("td", "th"):
            self.tables[-1][-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
        elif self.heading is not None:
            self.heading += data


def text_sheets(names, tables, wanted):
    sheets = []
    for name, rows in zip(names, tables):
        header, data = (rows[0], rows[1:]) if rows else ([], [])
        listed = {i: [[v if v != "" else None, "s" if v != "" else "", "", ""] for v in data[i]]
                  for i in pick(len(data), wanted)}
        sheets.append({"name": name, "dataRows": len(data), "header": header, "headerBold": True,
                       "rows": listed, "widths": []})
    return sheets


def read_html(path, wanted):
    with open(path, encoding="utf-8") as f:
        parser = HtmlTables()
        parser.feed(f.read())
    return text_sheets(parser.names, parser.tables, wanted)


def read_rtf(path, wanted):
    with open(path, encoding="ascii") as f:
        text = f.read()
    text = re.sub(r"\{\\fonttbl(\{[^{}]*\}|[^{}])*\}", "", text)
    names, tables = [], []
    token = re.compile(r"\\u(-?\d+)\?|\\([a-z]+)(-?\d+)? ?|\\([\\{}])|([{}])|\r?\n|([^\\{}\r\n]+)")
    current, row, cell, in_table = "", [], "", False
    for m in token.finditer(text):
        if m.group(1) is not None:
            current += chr(int(m.group(1)) & 0xFFFF)
        elif m.group(2) is not None:
            word = m.group(2)
            if word == "cell":
                row.append(current)
                current = ""
            elif word == "row":
                tables[-1].append(row)
                row = []
            elif word == "trowd":
                if not in_table:
                    tables.append([])
                    in_table = True
            elif word == "par":
                if current:
                    names.append(current)
                    in_table = False
                current = ""
            elif word == "line":
                current += "\n"
            elif word == "tab":
                current += "\t"
        elif m.group(4) is not None:
            current += m.group(4)
        elif m.group(6) is not None:
            current += m.group(6)
    return text_sheets(names, tables, wanted)


def main():
    path = sys.argv[1]
    wanted = sys.argv[sys.argv.index("--rows") + 1] if "--rows" in sys.argv else None
    lower = path.lower()
    if lower.endswith("xlsx"):
        sheets = read_xlsx(path, wanted)
    elif lower.endswith(".htm") or lower.endswith("html"):
        sheets = read_html(path, wanted)
    elif lower.endswith(".rtf"):
        sheets = read_rtf(path, wanted)
    else:
        sheets = read_xls(path, wanted)
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False, default=str)


main()
