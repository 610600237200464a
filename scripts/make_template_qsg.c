/* Writes "template_qsg.xlsx", the workbook the trajectory export starts from: one sheet with a title and
 * the column headers of the hole-information row, which the export fills in at row 7 (columns A to S);
 * the station table goes on a sheet the export adds after this one. The build runs it and puts the file
 * beside the program and beside the tests. By hand, from the repository root:
 *   gcc scripts/make_template_qsg.c $(pkg-config --cflags --libs xlsxwriter) -o /tmp/make_template_qsg
 *   /tmp/make_template_qsg build/bin/template_qsg.xlsx
 * The export keeps the template's values, merged ranges, column widths and cell formats: a bold title, bordered
 * and shaded group and header cells, and bordered cells in row 7 for the values, with the number formats of
 * the numbers they take (whole numbers in the number and diameter columns, two decimals in the others). */
#include <stdio.h>

#include <xlsxwriter.h>

#define COLUMNS 19

/* Headers of the hole-information row, in the order the export writes the values. */
static const char *const kHeaders[COLUMNS] = {"序号",
                                              "工作面",
                                              "孔号",
                                              "钻场",
                                              "钻孔用途",
                                              "钻孔布置",
                                              "设计倾角(度)",
                                              "设计方位角(度)",
                                              "设计孔深(米)",
                                              "孔径(毫米)",
                                              "开孔西东坐标(米)",
                                              "开孔南北坐标(米)",
                                              "开孔高程(米)",
                                              "允许上下偏差(米)",
                                              "允许左右偏差(米)",
                                              "允许终孔偏差(米)",
                                              "起始深度(米)",
                                              "终孔偏差(米)",
                                              "磁偏角(度)"};

/* Groups over the headers: first and last column (from 0) and the group's name. */
static const struct {
    int first, last;
    const char *name;
} kGroups[] = {{0, 5, "钻孔"}, {6, 9, "设计参数"}, {10, 12, "开孔坐标"}, {13, 15, "允许偏差"}, {16, 18, "测量参数"}};

/* Column widths in characters, wide enough for each header (an East Asian character counts two). */
static const double kWidths[COLUMNS] = {6, 14, 12, 14, 10, 10, 14, 16, 14, 12, 18, 18, 14, 18, 18, 18, 14, 14, 12};

static int check(lxw_error e, const char *what)
{
    if (e != LXW_NO_ERROR) {
        fprintf(stderr, "make_template_qsg: %s: %s\n", what, lxw_strerror(e));
        return 0;
    }
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <template_qsg.xlsx>\n", argv[0]);
        return 2;
    }
    lxw_workbook *wb = workbook_new(argv[1]);
    if (!wb) {
        fprintf(stderr, "make_template_qsg: cannot create %s\n", argv[1]);
        return 1;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, "钻孔信息");
    int ok = ws != NULL;

    lxw_format *title = workbook_add_format(wb);
    format_set_font_name(title, "宋体");
    format_set_font_size(title, 16);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format *note = workbook_add_format(wb);
    format_set_italic(note);
    format_set_font_color(note, 0x595959);
    lxw_format *group = workbook_add_format(wb);
    format_set_font_name(group, "宋体");
    format_set_bold(group);
    format_set_align(group, LXW_ALIGN_CENTER);
    format_set_align(group, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(group, LXW_BORDER_THIN);
    format_set_pattern(group, LXW_PATTERN_SOLID);
    format_set_bg_color(group, 0xD9E1F2);
    lxw_format *header = workbook_add_format(wb);
    format_set_font_name(header, "宋体");
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(header);
    format_set_border(header, LXW_BORDER_THIN);
    format_set_pattern(header, LXW_PATTERN_SOLID);
    format_set_bg_color(header, 0xF2F2F2);
    lxw_format *value = workbook_add_format(wb);
    format_set_align(value, LXW_ALIGN_CENTER);
    format_set_align(value, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(value, LXW_BORDER_THIN);
    /* The export writes the numbers of row 7 as numbers: these formats show them as the program does. */
    lxw_format *whole = workbook_add_format(wb);
    format_set_align(whole, LXW_ALIGN_CENTER);
    format_set_align(whole, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(whole, LXW_BORDER_THIN);
    format_set_num_format(whole, "0");
    lxw_format *decimal = workbook_add_format(wb);
    format_set_align(decimal, LXW_ALIGN_CENTER);
    format_set_align(decimal, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(decimal, LXW_BORDER_THIN);
    format_set_num_format(decimal, "0.00");

    if (ok) {
        /* Row 1: the title over all columns; row 3: where the stations are; rows 5 and 6: the groups and the
         * headers; row 7 holds bordered empty cells for the export's values. */
        ok = check(worksheet_merge_range(ws, 0, 0, 0, COLUMNS - 1, "钻孔轨迹信息表", title), "title") &&
             check(worksheet_merge_range(ws, 2, 0, 2, COLUMNS - 1, "各测点的轨迹数据见以孔号命名的工作表", note),
                   "note");
        for (int g = 0; ok && g < (int)(sizeof kGroups / sizeof kGroups[0]); ++g)
            ok = check(worksheet_merge_range(ws, 4, (lxw_col_t)kGroups[g].first, 4, (lxw_col_t)kGroups[g].last,
                                             kGroups[g].name, group),
                       "group");
        for (int c = 0; ok && c < COLUMNS; ++c) {
            ok = check(worksheet_write_string(ws, 5, (lxw_col_t)c, kHeaders[c], header), "header") &&
                 check(worksheet_write_blank(ws, 6, (lxw_col_t)c,
                                             c >= 1 && c <= 5 ? value : (c == 0 || c == 9 ? whole : decimal)),
                       "value cell") &&
                 check(worksheet_set_column(ws, (lxw_col_t)c, (lxw_col_t)c, kWidths[c], NULL), "width");
        }
    }
    const lxw_error closed = workbook_close(wb);
    if (!ok || closed != LXW_NO_ERROR) {
        fprintf(stderr, "make_template_qsg: %s was not written%s%s\n", argv[1], closed ? ": " : "",
                closed ? lxw_strerror(closed) : "");
        remove(argv[1]);
        return 1;
    }
    return 0;
}
