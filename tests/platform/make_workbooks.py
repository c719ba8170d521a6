#!/usr/bin/env python3
"""Workbooks made by other programs, for the reader's tests, and a check of written ones.

make_workbooks.py make <folder>   writes openpyxl.xlsx and xlwt.xls into the folder
make_workbooks.py inspect <file>  prints what openpyxl sees in a workbook, as JSON
"""
import datetime
import json
import sys


def make(folder):
    import openpyxl
    import xlwt

    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "订单"
    ws.append(["款号", "数量", "单价", "合计"])
    ws.append(["K-001", 1001, 1.1, 1101.1])
    ws.append(["0012", 0.1 + 0.2, -2.5, 123456789012])
    ws["A4"] = datetime.date(2026, 12, 17)
    ws["B4"] = datetime.datetime(2026, 12, 17, 8, 30)
    ws["C4"] = True
    ws["C7"] = "末尾"
    other = wb.create_sheet("其他")
    other["A1"] = "不读"
    wb.save(f"{folder}/openpyxl.xlsx")

    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("订单")
    for c, text in enumerate(["款号", "数量", "单价", "合计"]):
        sheet.write(0, c, text)
    sheet.write(1, 0, "K-001")
    sheet.write(1, 1, 1001)
    sheet.write(1, 2, 1.1)
    sheet.write(1, 3, 1101.1)
    sheet.write(2, 0, "0012")
    sheet.write(2, 1, 0.1 + 0.2)
    sheet.write(2, 2, -2.5)
    sheet.write(2, 3, 123456789012)
    sheet.write(3, 0, datetime.date(2026, 12, 17), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
    sheet.write(6, 2, "末尾")
    book.add_sheet("其他").write(0, 0, "不读")
    book.save(f"{folder}/xlwt.xls")


def inspect(path):
    import openpyxl

    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    a1 = ws["A1"]
    print(json.dumps({
        "sheets": wb.sheetnames,
        "merged": sorted(str(r) for r in ws.merged_cells.ranges),
        "titleFont": [a1.font.name, a1.font.sz, bool(a1.font.b)],
        "titleAlign": a1.alignment.horizontal,
        "formats": [ws["A3"].number_format, ws["B3"].number_format],
        "widthA": ws.column_dimensions["A"].width,
    }, ensure_ascii=False))


if __name__ == "__main__":
    {"make": make, "inspect": inspect}[sys.argv[1]](sys.argv[2])
