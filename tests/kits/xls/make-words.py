# Reference words of .xls workbooks read by an independent reader (xlrd):
# text cells, whole numbers, and the month/day/year of date cells.
import sys
import xlrd
def words(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    out = []
    for sh in book.sheets():
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    out.append(cell.value)
                elif cell.ctype == xlrd.XL_CELL_DATE:
                    try:
                        y, m, d, *_ = xlrd.xldate_as_tuple(cell.value, book.datemode)
                    except Exception:
                        continue
                    if y: out.append("%d/%d/%d" % (m, d, y))
                elif cell.ctype == xlrd.XL_CELL_NUMBER and float(cell.value).is_integer() and abs(cell.value) < 1e15:
                    out.append(str(int(cell.value)))
    return out
for p in sys.argv[1:]:
    try:
        ws = words(p)
    except Exception as e:
        print("ERR", p, e, file=sys.stderr); continue
    with open(p[:-4] + '.words.txt', 'w', encoding='utf-8') as f:
        f.write('\n'.join(ws) + '\n')
