#!/usr/bin/python3
# Writes sheet.xls, the .xls twin of the sheet WorkbookTest writes as .xlsx:
#   /usr/bin/python3 make_sheet_xls.py   (Debian package python3-xlwt)
import datetime
import os

import xlwt

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("书目")
date = xlwt.easyxf(num_format_str="yyyy/mm/dd")
percent = xlwt.easyxf(num_format_str="0%")
rows = [
    ["ISBN", "书名", "定价", "出版日期", "折扣", "备注"],
    [9787111213147, "数据库系统", 45.5, datetime.date(2024, 3, 1), 0.75, "'; drop table wq_bookinfo;--"],
    ["7-80536-736-1/T.14", "图书馆学", 12, datetime.date(1999, 12, 31), 0.6, ""],
    [7040123456, "高等数学", 0.125, 2024, 1, "100%"],
]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        if isinstance(value, datetime.date):
            sheet.write(r, c, value, date)
        elif c == 4 and r > 0:
            sheet.write(r, c, value, percent)
        elif value != "":
            sheet.write(r, c, value)
# Row 6 stays empty; row 7 holds one cell, so the reader must give empty rows in between.
sheet.write(6, 1, "末行")
book.add_sheet("第二页").write(0, 0, "second")
book.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "sheet.xls"))
