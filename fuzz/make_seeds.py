#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target: small well-formed files of each kind, and the inputs
that once broke a reader (each kept so that a mended fault stays mended). Run from anywhere; it writes
into the corpus/ folder beside this script. The files are committed; rerun only to change them."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(version=b"qsi Ver20.06", width=16, rows=0, total=0, step_units=50000, begin=0, begin_add=0,
           move_dir=1, compass_mode=1, diameter=96):
    h = bytearray(512)
    h[0:len(version)] = version
    struct.pack_into("<ii", h, 20, 512, 512 + rows * width * 2)
    h[28:32] = b"ZK01"
    struct.pack_into("<hhhhhhhh", h, 68, 0, step_units // 100 if step_units // 100 < 32768 else 0, 448, 256, 250,
                     200, diameter, begin)
    struct.pack_into("<iiihhi", h, 84, width, rows, total, 10, 16, rows * width * 2)
    struct.pack_into("<iiiiii", h, 124, 0xF800, 0x07E0, 0x001F, 1, compass_mode, move_dir)
    struct.pack_into("<ffii", h, 148, 1.0, 0.05, begin_add, step_units)
    return bytes(h)


def row(width, encoder, incl=0, roll=0, azim=0):
    pixels = b"".join(struct.pack("<H", (k + 1) & 0xFFFF) for k in range(width - 6))
    return pixels + struct.pack("<ihhhh", encoder, incl, roll, azim, 0)


def qsi(encoders, width=16, **kw):
    kw.setdefault("total", encoders[-1] if encoders else 0)
    return header(width=width, rows=len(encoders), **kw) + b"".join(row(width, e, 10 * i, 5, 100 + i)
                                                                   for i, e in enumerate(encoders))


def qsv_record(index, encoder, save=False):
    r = struct.pack("<iifff", index, encoder, 1.5, -2.0, 180.0)
    return r + (struct.pack("<q", 1000 * index) + b"\xee" * 8 if save else b"")


def grd_record(depth, time, gr, temp=20.0, gr2=0.0):
    return struct.pack("<iqddd", depth, time, gr, temp, gr2) + bytes(16)


def qsx(fields):
    ext = bytearray(10240)
    struct.pack_into("<i", ext, 3384, 3)
    struct.pack_into("<i", ext, 3428, 3)
    struct.pack_into("<i", ext, 2652, 96)
    for fmt, offset, value in fields:
        struct.pack_into(fmt, ext, offset, value)
    return header() + bytes(ext)


def settings(body, declaration=b'<?xml version="1.0" encoding="utf-8"?>\n'):
    return declaration + b"<config><sysconfig>" + body + b"</sysconfig></config>\n"


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


INT_MAX, INT_MIN = 2**31 - 1, -2**31
I64_MAX, I64_MIN = 2**63 - 1, -2**63

# Image data files.
write("fuzz_qsi", "seed-forward", qsi([0, 100, 200, 300, 300, 400]))
write("fuzz_qsi", "seed-backward", qsi([0, 200, 400], move_dir=2, begin=5000))
write("fuzz_qsi", "seed-deep-start", qsi([0, 50], begin=0x7FFF, begin_add=100000))
write("fuzz_qsi", "seed-inclinometer", qsi([0, 10], compass_mode=2, version=b"qsiHVer14.18"))
write("fuzz_qsi", "crash-huge-width-tiny-file", header(width=INT_MAX) + bytes(16))
write("fuzz_qsi", "crash-zero-pulse-step", qsi([0, 100, 200], step_units=0))
write("fuzz_qsi", "crash-negative-pulse-step", qsi([0, 100, 200], step_units=-50000))
write("fuzz_qsi", "crash-metre-per-count", qsi([0, 1, 2], step_units=100000000))
write("fuzz_qsi", "crash-wrapped-encoders", qsi([INT_MIN, 0, INT_MAX], total=1000))
write("fuzz_qsi", "crash-begin-depth-overflow", qsi([0, 1], begin=0x7FFF, begin_add=INT_MAX))
write("fuzz_qsi", "crash-width-six", header(width=6) + bytes(24))

# The file-tool workers (the same image data files, each tool on a copy).
write("fuzz_filetools", "seed-forward", qsi([0, 100, 200, 300, 300, 400]))
write("fuzz_filetools", "seed-millimetre-rows", qsi(list(range(0, 40)), step_units=100000, begin=0))
write("fuzz_filetools", "seed-backward", qsi([0, 200, 400], move_dir=2, begin=5000))
write("fuzz_filetools", "crash-huge-width-576-bytes", header(width=INT_MAX) + bytes(64))
write("fuzz_filetools", "crash-width-2-27", header(width=2**27) + bytes(64))
write("fuzz_filetools", "crash-zero-pulse-step", qsi([0, 100, 200], step_units=0))
write("fuzz_filetools", "crash-negative-pulse-step", qsi([0, 100, 200], step_units=-50000))
write("fuzz_filetools", "crash-first-row-beyond-int", qsi([INT_MAX, 5], total=10, step_units=10000000))
write("fuzz_filetools", "crash-header-only", header())
# Damaged surveys as the field leaves them (a last row with a broken count, a changed width, a second run appended
# after a pull-back, a wrong total over a broken last row) and a survey kept at its true depth.
write("fuzz_filetools", "seed-last-row-broken", qsi([0, 100, 200, 300, -100000], total=300))
write("fuzz_filetools", "seed-last-row-int-max", qsi([0, 100, 200, INT_MAX]))
write("fuzz_filetools", "seed-width-changed", header(width=30) + b"".join(row(774, 2 * i) for i in range(5)))
write("fuzz_filetools", "seed-restarted", qsi([0, 3000, 6000, 1000, 1100], width=774))
write("fuzz_filetools", "seed-wrong-total-over-broken-last-row", qsi([0, 3000, 6000, 10], total=6000, width=774))
write("fuzz_filetools", "seed-true-depth", qsi(list(range(24690, 24790, 2)), begin=0))
# Surveys at their edges: a damaged first row (beyond any hole, negative, 0 under rows kept at their true depth, a
# lone first row under the jump bound, of two rows), a last row and total broken alike, three last rows broken by a
# card, a gap in the counts, one row, rows sharing one count.
write("fuzz_filetools", "seed-first-row-int-max", qsi([INT_MAX, 2, 4, 6], width=774, begin=1000))
write("fuzz_filetools", "seed-first-row-negative", qsi([-100000, 2, 4, 6], width=774, begin=1000))
write("fuzz_filetools", "seed-true-depth-first-row-zero", qsi([0, 30000, 30002, 30004], width=774, begin=1000))
write("fuzz_filetools", "seed-first-row-under-jump-bound", qsi([0, 24702, 24704, 24706], width=774, begin=2800))
write("fuzz_filetools", "seed-two-rows-first-int-max", qsi([INT_MAX, 2], width=774, begin=1000))
write("fuzz_filetools", "seed-last-row-and-total-int-max", qsi([0, 2, 4, INT_MAX], width=774, begin=1000))
write("fuzz_filetools", "seed-card-broken-last-rows",
      qsi([0, 2, 4, 6, 987654330, 987654330, 987654330], width=774, begin=1000))
write("fuzz_filetools", "seed-gap-in-counts", qsi([0, 2, 4, 23000, 23002, 23004], width=774, begin=2800))
write("fuzz_filetools", "seed-one-row", qsi([0], width=774, begin=2800))
write("fuzz_filetools", "seed-rows-sharing-one-count", qsi([30000] * 5, width=774, begin=1000))

# Depth files.
qsv_header = header(version=b"qsv Ver20.06")
write("fuzz_qsv", "seed-plain", qsv_header + b"".join(qsv_record(i, 40 * i) for i in range(6)))
write("fuzz_qsv", "seed-save", header(version=b"qsv SaveVer20.06") +
      b"".join(qsv_record(i, 40 * i, True) for i in range(4)))
write("fuzz_qsv", "seed-save-old-layout", header(version=b"qsv SaveVer20.06") +
      b"".join(qsv_record(i, 40 * i, True) + bytes(4) for i in range(11)) + b"\x5a" * 12)
# Old records in a file of whole old records only, files cut inside a record, and version texts that name another
# layout than the records'.
write("fuzz_qsv", "seed-save-old-layout-whole", header(version=b"qsv SaveVer20.06") +
      b"".join(qsv_record(i, 40 * i, True) + bytes(4) for i in range(11)))
write("fuzz_qsv", "seed-save-cut", header(version=b"qsv SaveVer20.06") +
      b"".join(qsv_record(i, 40 * i, True) for i in range(5))[:4 * 36 + 10])
write("fuzz_qsv", "seed-plain-cut", qsv_header + b"".join(qsv_record(i, 40 * i) for i in range(6))[:5 * 20 + 7])
write("fuzz_qsv", "seed-plain-over-save-records", qsv_header + b"".join(qsv_record(i, 40 * i, True) for i in range(3)))
write("fuzz_qsv", "seed-save-over-plain-records", header(version=b"qsv SaveVer20.06") +
      b"".join(qsv_record(i, 40 * i) for i in range(7)))
write("fuzz_qsv", "crash-wrapped-index", qsv_header + qsv_record(0, 0) + qsv_record(INT_MAX, INT_MIN))
write("fuzz_qsv", "crash-zero-pulse-step", header(version=b"qsv Ver20.06", step_units=0) + qsv_record(0, 0) * 3)

# Gamma files.
grd_header = header(version=b"GRDATAVer1.0", width=1286)
write("fuzz_grd", "seed", grd_header + b"".join(grd_record(10 * i, 1000 * i, 50.0 + i) for i in range(8)))
write("fuzz_grd", "crash-record-2000-km-deep", grd_header + grd_record(2000000000, 0, 1.0))
write("fuzz_grd", "crash-extreme-times-and-values", grd_header + grd_record(0, I64_MAX, float("nan")) +
      grd_record(2, I64_MIN, 1e300) + grd_record(4, 0, float("-inf")))
write("fuzz_grd", "crash-negative-depth", grd_header + grd_record(INT_MIN, 0, 1.0) + grd_record(0, 1, 2.0))
write("fuzz_grd", "timeout-down-and-up", grd_header + b"".join(
    grd_record(d, 0, 1.0) for d in (-14900000, 14900000, -14900000, 14900000, -14900000, 14900000, 0)))

# Companion files.
write("fuzz_qsx", "seed", qsx([]))
write("fuzz_qsx", "crash-wild-fields", qsx([("<i", 3384, 0), ("<i", 3428, 11), ("<i", 2652, -5),
                                             ("<d", 3400, 1e224), ("<d", 3376, float("-inf")),
                                             ("<d", 2664, 2e9), ("<f", 2680, float("inf"))]))
write("fuzz_qsx", "crash-short", qsx([])[:5000])
# Trajectory parameters kept for the hole ("TRKP" at 2784): entered ones, and wild ones that must be refused.
write("fuzz_qsx", "seed-track-params", qsx([("<I", 2784, 0x504B5254), ("<d", 2792, 38512345.67), ("<d", 2808, 1250.0),
                                           ("<d", 2816, 0.5), ("<d", 2840, -3.0), ("<d", 2856, 4.0)]))
write("fuzz_qsx", "wild-track-params", qsx([("<I", 2784, 0x504B5254), ("<d", 2792, float("nan")),
                                           ("<d", 2808, 1e300), ("<d", 2840, 1e20), ("<d", 2856, -1e9)]))

# Attitude texts.
for i, text in enumerate(["NE56° ∠23°", "倾向N56°E, 倾角23°", "走向N34°W NE23°", "DR: 12.345 -- 12.567m, H: 22.2cm, 56°, ∠23°; "]):
    write("fuzz_attitude", "seed-%d" % i, text.encode("utf-8"))
write("fuzz_attitude", "crash-dip-123", "倾向56° 倾角123°".encode("utf-8"))
write("fuzz_attitude", "crash-direction-400", "倾向400° 倾角23°".encode("utf-8"))
write("fuzz_attitude", "crash-sw999", "裂隙 SW999° ∠23°".encode("utf-8"))
write("fuzz_attitude", "crash-61-digits", ("倾向56° 倾角" + "9" * 61 + "°").encode("utf-8"))

# Settings files.
write("fuzz_settings", "seed-empty-sysconfig", settings(b""))
write("fuzz_settings", "seed-some-keys", settings(b"<nLang>1</nLang><recSectionLen>2.5</recSectionLen>"))
write("fuzz_settings", "crash-deep-nesting", settings(b"<a>" * 40000 + b"</a>" * 40000))
write("fuzz_settings", "crash-broken-declaration", settings(b"", b'<?xml version="\'1.0" encoding="utf-8"?>\n'))
write("fuzz_settings", "crash-nan-value", settings(b"<recSectionLen>nan</recSectionLen>"))

# MP4 recordings cut by a power loss: a few real H.264 units (made by the ffmpeg command) behind an "ftyp"
# box, with and without a filler box, in an mdat of size 0; the last unit cut short; broken box rules.
def h264_units():
    import subprocess
    stream = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                             "testsrc=size=32x32:rate=25", "-frames:v", "3", "-c:v", "libx264", "-profile:v",
                             "baseline", "-pix_fmt", "yuv420p", "-preset", "ultrafast", "-threads", "1", "-f",
                             "h264", "-"], check=True, stdout=subprocess.PIPE).stdout
    units, start = [], stream.find(b"\0\0\1")
    while start >= 0:
        start += 3
        nxt = stream.find(b"\0\0\1", start)
        end = len(stream) if nxt < 0 else nxt
        while nxt >= 0 and end > start and stream[end - 1] == 0:
            end -= 1
        units.append(stream[start:end])
        start = nxt
    return units


def mp4_box(kind, body=b"", size=None):
    return struct.pack(">I", len(body) + 8 if size is None else size) + kind + body


nal = h264_units()
ftyp_box = mp4_box(b"ftyp", b"isom" + struct.pack(">I", 0x200) + b"isomavc1")
prefixed = b"".join(struct.pack(">I", len(u)) + u for u in nal)
write("fuzz_mp4repair", "seed-filler", ftyp_box + mp4_box(b"free") + mp4_box(b"mdat", size=0) + prefixed)
write("fuzz_mp4repair", "seed-no-filler", ftyp_box + mp4_box(b"mdat", size=0) + prefixed[:-20])
write("fuzz_mp4repair", "seed-free-16", ftyp_box + mp4_box(b"free", bytes(8)) + mp4_box(b"mdat", size=0) + prefixed)
write("fuzz_mp4repair", "seed-long-first-box", struct.pack(">I", 1 << 30) + b"ftypisom")
write("fuzz_mp4repair", "seed-huge-unit", ftyp_box + mp4_box(b"mdat", size=0) + struct.pack(">I", 0xFFFFFFFF) + nal[0])
write("fuzz_mp4repair", "seed-units-not-video", ftyp_box + mp4_box(b"mdat", size=0) +
      b"".join(struct.pack(">I", 7) + bytes([i]) * 7 for i in range(40)))

# Recordings as the players open them: tiny MP4 files made by the ffmpeg command in the layouts a recorder
# or a copy tool writes (index first, index last, fragments, a start time that is not 0), and files of
# other kinds that the players refuse.
def ffmpeg_file(args, suffix):
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out" + suffix)
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=16x16:rate=25",
                        "-frames:v", "4", "-g", "2", "-c:v", "libx264", "-preset", "ultrafast", "-threads", "1",
                        "-pix_fmt", "yuv420p", "-fflags", "+bitexact", "-flags:v", "+bitexact",
                        "-map_metadata", "-1"] + args + [out], check=True)
        with open(out, "rb") as f:
            return f.read()


write("fuzz_videoopen", "seed-index-first", ffmpeg_file(["-movflags", "+faststart"], ".mp4"))
write("fuzz_videoopen", "seed-index-last", ffmpeg_file([], ".mp4"))
write("fuzz_videoopen", "seed-fragments", ffmpeg_file(["-movflags", "frag_keyframe+empty_moov"], ".mp4"))
write("fuzz_videoopen", "seed-start-at-4s", ffmpeg_file(["-output_ts_offset", "4"], ".mp4"))
write("fuzz_videoopen", "seed-refused-matroska", ffmpeg_file([], ".mkv"))
write("fuzz_videoopen", "seed-refused-concat-script", b"ffconcat version 1.0\nfile 'input.mp4'\n")

# Access files: the real sample and a copy cut short.
sample = os.path.join(HERE, "..", "tests", "fixtures", "access-sample.mdb")
with open(sample, "rb") as f:
    mdb = f.read()
write("fuzz_mdb", "seed-sample", mdb)
write("fuzz_mdb", "crash-cut-short", mdb[:8192])

# Workbooks: built part by part, as the spreadsheet programs write them, and shapes that once were or
# could be trouble for the reader.
import io
import zipfile

NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
NS_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS_PKG = "http://schemas.openxmlformats.org/package/2006/relationships"


class FixedTimeZip(zipfile.ZipFile):
    """Entries dated 1 January 2020, so that rerunning the script leaves the committed seeds unchanged."""

    def writestr(self, name, data, *args, **kwargs):
        info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        super().writestr(info, data, *args, **kwargs)


def xlsx(sheets, shared=None, root_target="xl/workbook.xml", extra=(), styles=None, theme=None):
    """sheets: (name, relationship id, sheet XML body inside <worksheet>) in workbook order; styles and theme:
    the body of the style part inside <styleSheet> and a whole theme part."""
    out = io.BytesIO()
    with FixedTimeZip(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("_rels/.rels", '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
                   'Target="%s"/></Relationships>' % (NS_PKG, NS_REL, root_target))
        z.writestr("xl/workbook.xml", '<workbook xmlns="%s" xmlns:r="%s"><sheets>%s</sheets></workbook>' % (
            NS_MAIN, NS_REL, "".join('<sheet name="%s" sheetId="%d" r:id="%s"/>' % (n, i + 1, rid)
                                     for i, (n, rid, _) in enumerate(sheets))))
        rels = "".join('<Relationship Id="%s" Type="%s/worksheet" Target="worksheets/%s.xml"/>' % (rid, NS_REL, rid)
                       for _, rid, _ in sheets)
        if shared is not None:
            rels += '<Relationship Id="rIdS" Type="%s/sharedStrings" Target="sharedStrings.xml"/>' % NS_REL
            z.writestr("xl/sharedStrings.xml", '<sst xmlns="%s">%s</sst>' % (NS_MAIN, shared))
        if styles is not None:
            rels += '<Relationship Id="rIdY" Type="%s/styles" Target="styles.xml"/>' % NS_REL
            z.writestr("xl/styles.xml", '<styleSheet xmlns="%s">%s</styleSheet>' % (NS_MAIN, styles))
        if theme is not None:
            rels += '<Relationship Id="rIdT" Type="%s/theme" Target="theme/theme1.xml"/>' % NS_REL
            z.writestr("xl/theme/theme1.xml", theme)
        z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="%s">%s</Relationships>' % (NS_PKG, rels))
        for _, rid, body in sheets:
            z.writestr("xl/worksheets/%s.xml" % rid, '<worksheet xmlns="%s">%s</worksheet>' % (NS_MAIN, body))
        for name, data in extra:
            z.writestr(name, data)
    return out.getvalue()


def rows(*cells):
    return "<sheetData>" + "".join(cells) + "</sheetData>"


write("fuzz_workbook", "seed-plain", xlsx(
    [("ZK01", "rId1", '<cols><col min="1" max="3" width="12"/></cols>' + rows(
        '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>',
        '<row r="2"><c r="A2"><v>1.5</v></c><c r="B2" t="inlineStr"><is><t>∠45</t></is></c>'
        '<c r="C2" t="b"><v>1</v></c></row>') + '<mergeCells><mergeCell ref="A3:C3"/></mergeCells>')],
    shared='<si><t>孔号</t></si><si><r><t>孔</t></r><r><t>深</t></r><rPh><t>x</t></rPh></si>'))
write("fuzz_workbook", "seed-libreoffice-order", xlsx(
    [("Second", "rId3", rows('<row r="1"><c r="A1" t="str"><v>b</v></c></row>')),
     ("First", "rId2", rows('<row><c><v>1</v></c><c><v>2</v></c></row>'))]))
write("fuzz_workbook", "crash-not-a-zip", b"PK\x03\x04" + b"\x00" * 60)
write("fuzz_workbook", "crash-column-past-xfd", xlsx(
    [("S", "rId1", rows('<row r="1"><c r="XFE1"><v>1</v></c></row>'))]))
write("fuzz_workbook", "crash-row-past-end", xlsx(
    [("S", "rId1", rows('<row r="99999999999"><c><v>1</v></c></row>'))]))
write("fuzz_workbook", "crash-shared-string-index", xlsx(
    [("S", "rId1", rows('<row r="1"><c r="A1" t="s"><v>2147483647</v></c></row>'))], shared="<si><t>a</t></si>"))
write("fuzz_workbook", "crash-whole-sheet-widths", xlsx(
    [("S", "rId1", '<cols>' + '<col min="1" max="16384" width="9"/>' * 2000 + '</cols>' +
      rows('<row r="1048576"><c r="XFD1048576"><v>1</v></c></row>'))]))
write("fuzz_workbook", "crash-unpacks-past-the-cap", xlsx(
    [("S", "rId1", rows("") + "<!--" + " " * (64 << 20) + "-->")]))
write("fuzz_workbook", "crash-empty-sheet-name", xlsx([("", "rId1", rows(""))]))
write("fuzz_workbook", "crash-deep-nesting", xlsx([("S", "rId1", rows('<row r="1"><c r="A1"><is>' + "<r>" * 20000 +
                                                                        "</r>" * 20000 + "</is></c></row>"))]))

# Cell formats: number formats, fonts, fills and borders combined in the cell formats, colours given outright,
# by palette index and by theme with a tint; and style parts that could be trouble.
STYLES = ('<numFmts count="1"><numFmt numFmtId="164" formatCode="0.000"/></numFmts>'
          '<fonts count="3"><font><sz val="11"/><color theme="1"/><name val="Calibri"/></font>'
          '<font><b/><i val="0"/><u val="double"/><sz val="16"/><color rgb="FFC00000"/><name val="宋体"/></font>'
          '<font><strike/><sz val="1e9"/><color indexed="12"/><name val="Arial"/></font></fonts>'
          '<fills count="4"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/>'
          '</fill><fill><patternFill patternType="solid"><fgColor theme="4" tint="0.5999"/><bgColor indexed="64"/>'
          '</patternFill></fill><fill><gradientFill degree="90"><stop position="0"><color rgb="FF000000"/></stop>'
          '</gradientFill></fill></fills>'
          '<borders count="2"><border/><border><left style="thin"><color auto="1"/></left><right style="double"/>'
          '<top style="mediumDashDotDot"><color rgb="FF00FF00"/></top><bottom style="nonsense"/></border></borders>'
          '<cellStyleXfs count="1"><xf/></cellStyleXfs>'
          '<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>'
          '<xf numFmtId="164" fontId="1" fillId="2" borderId="1"><alignment horizontal="center" vertical="center" '
          'wrapText="1" textRotation="135" indent="3"/></xf>'
          '<xf numFmtId="14" fontId="2" fillId="3" borderId="7"><alignment horizontal="bogus" textRotation="255"/>'
          '</xf><xf fontId="-1" fillId="99999" numFmtId="2147483647"/></cellXfs>')
THEME = ('<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:themeElements>'
         '<a:clrScheme name="x"><a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr '
         'val="window" lastClr="FFFFFF"/></a:lt1><a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr '
         'val="E7E6E6"/></a:lt2><a:accent1><a:srgbClr val="4472C4"/></a:accent1></a:clrScheme></a:themeElements>'
         '</a:theme>')
write("fuzz_workbook", "seed-styles", xlsx(
    [("S", "rId1", rows('<row r="1"><c r="A1" s="1" t="inlineStr"><is><t>标题</t></is></c><c r="B1" s="2"/>'
                        '<c r="C1" s="3"><v>2.5</v></c><c r="D1" s="99"><v>1</v></c><c r="E1" s="-1"/></row>') +
      '<mergeCells><mergeCell ref="A1:B1"/></mergeCells>')], styles=STYLES, theme=THEME))
write("fuzz_workbook", "seed-many-cell-formats", xlsx(
    [("S", "rId1", rows('<row r="1"><c r="A1" s="69999"><v>1</v></c></row>'))],
    styles='<cellXfs>' + '<xf fontId="0"/>' * 70000 + '</cellXfs>'))
write("fuzz_workbook", "seed-broken-styles", xlsx(
    [("S", "rId1", rows('<row r="1"><c r="A1" s="0"><v>1</v></c></row>'))], styles='<fonts><font><b></fonts>'))

# The two rock-description importers: the geological list as we write it (hole number merged down column A,
# texts with blanks, quadrant letters and the dip sign), and the old nine-column list; the inputs that once
# ran undefined conversions.
GEO_SHARED = ('<si><t>孔号</t></si><si><t>孔深(m)</t></si><si><t>走向(°)</t></si><si><t>倾向(°)</t></si>'
              '<si><t>倾角(°)</t></si><si><t>地质现象</t></si><si><t>备注</t></si><si><t>ZK-01</t></si>'
              '<si><t>12.35 ～ 13.00</t></si><si><t>N45.00E</t></si><si><t>135.00SE</t></si><si><t>∠45.00</t></si>'
              '<si><t xml:space="preserve">裂隙\n张开</t></si><si><t xml:space="preserve"> </t></si>')


def geo_row(r, depth, dip_direction, dip):
    return ('<row r="%d"><c r="B%d" t="inlineStr"><is><t>%s</t></is></c><c r="D%d" t="inlineStr"><is><t>%s</t>'
            '</is></c><c r="E%d" t="inlineStr"><is><t>%s</t></is></c></row>' % (r, r, depth, r, dip_direction, r,
                                                                               dip))


write("fuzz_rockdescimport", "seed-geological-list", xlsx(
    [("ZK-01", "rId1", rows(
        '<row r="1">' + "".join('<c r="%s1" t="s"><v>%d</v></c>' % (c, i) for i, c in enumerate("ABCDEFG")) +
        '</row>',
        '<row r="2"><c r="A2" t="s"><v>7</v></c><c r="B2" t="s"><v>8</v></c><c r="C2" t="s"><v>9</v></c>'
        '<c r="D2" t="s"><v>10</v></c><c r="E2" t="s"><v>11</v></c><c r="F2" t="s"><v>12</v></c>'
        '<c r="G2" t="s"><v>13</v></c></row>',
        geo_row(3, "20 ～ 20.5", "60.00nw", "∠12.3"),
        '<row r="4"><c r="B4"><v>30</v></c><c r="D4"><v>90</v></c><c r="E4" t="inlineStr"><is><t></t></is></c>'
        '</row>') + '<mergeCells><mergeCell ref="A2:A4"/></mergeCells>')], shared=GEO_SHARED))
write("fuzz_rockdescimport", "crash-huge-dip-direction", xlsx(
    [("S", "rId1", rows(geo_row(2, "12 ～ 13", "1e300", "∠45"), geo_row(3, "12", "600000000", "∠45")))]))
write("fuzz_rockdescimport", "crash-numbers-out-of-range", xlsx(
    [("S", "rId1", rows(geo_row(2, "nan ～ 1e308", "-inf", "∠1e39"), geo_row(3, "-5 ～ 99999", "400", "∠-90"),
                        '<row r="4"><c r="D4"><v>1e308</v></c><c r="E4"><v>-1e308</v></c></row>'))]))


def old_row(r, *texts):
    return '<row r="%d">%s</row>' % (r, "".join('<c r="%s%d" t="inlineStr"><is><t>%s</t></is></c>' % (c, r, t)
                                                for c, t in zip("ABCDEFGHI", texts)))


write("fuzz_oldrockdescimport", "seed-old-list", xlsx(
    [("Sheet1", "rId1", rows(old_row(1, "序号", "起点", "终点", "长度", "高程", "起点像素", "终点像素", "描述", "坐标"),
                             old_row(2, "4", "10.5", "11.25", "0.75", "-11.25", "1050", "1125", "裂隙, 张开",
                                     "(1, 2); (3, 4)"),
                             old_row(3, "abc", "2", "3", "1", "-3", "7.5", "20", "", ""),
                             '<row r="5"><c r="A5"><v>7</v></c><c r="B5"><v>3.5</v></c><c r="F5"><v>12</v></c>'
                             '</row>'))]))
write("fuzz_oldrockdescimport", "crash-id-at-the-end-of-int", xlsx(
    [("S", "rId1", rows(old_row(2, "2147483647", "1", "2"), old_row(3, "1e300", "1", "2")))]))
write("fuzz_oldrockdescimport", "seed-numbers-out-of-range", xlsx(
    [("S", "rId1", rows(old_row(2, "1", "1e300", "-inf", "-1", "nan", "4e9", "-7"),
                        old_row(3, "2", "1", "2", "1", "-1e30", "1", "2")))]))

# The template and custom fracture importers: a template workbook as we write it, pairs with texts that are
# no number, and a lone cell in the sheet's last row and column.
write("fuzz_workbookimport", "seed-templates", xlsx(
    [("岩性描述模板表", "rId1", rows(
        '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>',
        '<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2" t="s"><v>3</v></c></row>',
        '<row r="3"><c r="A3"><v>2.5</v></c><c r="C3" t="inlineStr"><is><t>x</t></is></c></row>',
        '<row r="5"><c r="B5" t="str"><v>只有文字</v></c></row>'))],
    shared='<si><t xml:space="preserve">岩性类型 \n (0: 表示其他类型)</t></si><si><t>岩性描述内容</t></si>'
           '<si><t>-1</t></si><si><t>张开裂隙</t></si>'))
write("fuzz_workbookimport", "seed-pairs", xlsx(
    [("Sheet1", "rId1", rows(
        '<row r="2"><c r="A2"><v>120</v></c><c r="B2"><v>35</v></c><c r="C2"><v>1</v></c></row>',
        '<row r="3"><c r="A3" t="inlineStr"><is><t>nan</t></is></c><c r="B3" t="inlineStr"><is><t>1e39</t></is></c></row>',
        '<row r="4"><c r="A4"><v>-1e308</v></c><c r="B4" t="inlineStr"><is><t>-inf</t></is></c></row>'))]))
write("fuzz_workbookimport", "seed-last-cell-of-the-sheet", xlsx(
    [("S", "rId1", rows('<row r="1048576"><c r="XFD1048576"><v>1</v></c></row>'))]))

# Developer fixes and dumps: one input serves as depth, image, gamma and conversion file.
def qsb(width, rows):
    h = bytearray(10240)
    h[0:12] = b"qsi Ver20.06"
    struct.pack_into("<ii", h, 244, width, rows)
    return bytes(h) + b"".join(bytes(3 * width - 18) + struct.pack("<iiii", 100 * r, 5, -5, 900) + bytes(2)
                               for r in range(rows))


write("fuzz_devtools", "seed-qsi", qsi([0, 100, 200, 300, 400]))
write("fuzz_devtools", "seed-qsv-save", header(version=b"qsv SaveVer20.06") +
      b"".join(qsv_record(i, -40 * i, True) for i in range(4)))
write("fuzz_devtools", "seed-grd", grd_header + b"".join(grd_record(10 * i, 1000 * i, 50.0 + i) for i in range(4)))
write("fuzz_devtools", "seed-qsb", qsb(16, 3))
write("fuzz_devtools", "crash-zero-width", header(width=0) + bytes(64))
write("fuzz_devtools", "crash-huge-width", header(width=INT_MAX) + bytes(16))
write("fuzz_devtools", "crash-qsb-zero-width", qsb(0, 0) + bytes(30))
write("fuzz_devtools", "crash-qsb-huge-width", qsb(0x7FFFFFFF, 0))

# Trajectory export: image data files of each kind the export tells apart (forward, backward, the
# inclinometer header, a recorder's stored-type file), the narrowest row, and a partial last row.
write("fuzz_qsgexport", "seed-forward", qsi([0, 100, 200, 300, 300, 400]))
write("fuzz_qsgexport", "seed-backward", qsi([400, 300, 200, 100, 0], move_dir=2))
write("fuzz_qsgexport", "seed-inclinometer", qsi([0, 50, 100, 150], version=b"qsiHVer14.18", compass_mode=2))
write("fuzz_qsgexport", "seed-stored", qsi([0, 1000, 2000, 3000], version=b"qsi SaveVer20.06"))
write("fuzz_qsgexport", "seed-narrowest-row", qsi([0, 10, 20], width=7))
write("fuzz_qsgexport", "seed-partial-last-row", qsi([0, 10, 20, 30]) + bytes(10))

# The MP4 merge: recordings as a recorder or a copy tool writes them (the merge appends the input to a
# copy of itself), one with a sound track, and a file of another kind that the merge refuses.
write("fuzz_mp4merge", "seed-index-first", ffmpeg_file(["-movflags", "+faststart"], ".mp4"))
write("fuzz_mp4merge", "seed-fragments", ffmpeg_file(["-movflags", "frag_keyframe+empty_moov"], ".mp4"))
write("fuzz_mp4merge", "seed-start-at-4s", ffmpeg_file(["-output_ts_offset", "4"], ".mp4"))
write("fuzz_mp4merge", "seed-refused-matroska", ffmpeg_file([], ".mkv"))


def ffmpeg_with_sound():
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.mp4")
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=16x16:rate=25",
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000", "-frames:v", "4", "-t", "0.16",
                        "-g", "2", "-c:v", "libx264", "-preset", "ultrafast", "-threads", "1", "-pix_fmt", "yuv420p",
                        "-c:a", "aac", "-b:a", "16k", "-fflags", "+bitexact", "-flags", "+bitexact",
                        "-map_metadata", "-1", out], check=True)
        with open(out, "rb") as f:
            return f.read()


write("fuzz_mp4merge", "seed-with-sound", ffmpeg_with_sound())


# Project databases: the tables the program writes (index, templates and one file's five tables), tables
# of earlier versions that opening a file brings up to date, and shapes a hostile file could take.
def project_db(statements):
    import sqlite3
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "p.db")
        con = sqlite3.connect(path)
        con.execute("PRAGMA page_size = 512")
        for s in statements:
            con.execute(s)
        con.commit()
        con.close()
        with open(path, "rb") as f:
            return f.read()


def table(name, columns):
    return "CREATE TABLE \"%s\" (id integer primary key autoincrement, %s)" % (
        name, ", ".join("%s not null" % c for c in columns))


INFO = ["hole_num varchar(255)", "hole_diameter double", "detect_depth double", "file_path varchar(255)",
        "file_size double", "pixel_depth integer", "datetime integer"]
TEMP = ["desc_type integer", "desc_info varchar(255)"]
ROCK = ["start_depth double", "stop_depth double", "start_pixel integer", "stop_pixel integer", "rock_len double",
        "abs_height double", "rock_desc varchar(255)", "coord_pos varchar(255)", "desc_type integer",
        "h_angle double", "p_angle double", "rock_width double"]
PIXEL = ["pixel_depth integer", "encoder integer", "depth double", "angle_p integer", "angle_r integer",
         "angle_h integer", "pixel_offset integer"]
VIDEOH = ["data_idx integer", "encoder integer", "depth double", "angle_p double", "angle_r double",
          "angle_h double", "file_idx integer"]
GRDATA = ["data_idx integer", "time integer", "depth double", "gr_data double", "temp_data double",
          "gr_data_2 double"]
GRROCK = ["start_depth double", "stop_depth double", "start_idx integer", "stop_idx integer",
          "rock_desc varchar(255)", "coord_pos varchar(255)", "desc_type integer", "mark_type integer"]


def sound_project(rock=ROCK, grdata=GRDATA, extra=()):
    s = [table("table_primary_info", INFO), table("table_primary_rock_desc_temp", TEMP),
         "INSERT INTO table_primary_info VALUES (1, 'ZK01', 96, 12.5, '/data/K1.qsi', 2048, 100, 1700000000)",
         "INSERT INTO table_primary_info VALUES (2, 'ZK02', 75, 3, 'K2.qsi', 1024, 10, 1700000001)",
         "INSERT INTO table_primary_rock_desc_temp VALUES (1, 1, '裂隙')",
         table("table_K1_rock", rock), table("table_K1_pixel", PIXEL), table("table_K1_videoh", VIDEOH),
         table("table_K1_grdata", grdata), table("table_K1_grrock", GRROCK),
         "INSERT INTO table_K1_pixel VALUES (1, 0, 0, 1.0, 10, 20, 3000, 0)",
         "INSERT INTO table_K1_pixel VALUES (2, 1, 2, 1.001, 11, 21, 3001, 0)",
         "INSERT INTO table_K1_videoh VALUES (1, 1, 0, 1.0, 1.5, -2, 180, 1)",
         "INSERT INTO table_K1_grrock VALUES (1, 1.0, 1.002, 0, 2, '砂岩', '0,2', 1, 0)"]
    if len(grdata) == 6:
        s += ["INSERT INTO table_K1_grdata VALUES (%d, %d, %d, %f, %f, 20.5, 7.5)" % (i + 1, i, 1000 + i, i / 1000.0,
                                                                                    50.0 + i) for i in range(3)]
    else:
        s += ["INSERT INTO table_K1_grdata VALUES (%d, %d, %d, %f, %f, 20.5)" % (i + 1, i, 1000 + i, i / 100.0,
                                                                              50.0 + i) for i in range(3)]
    if len(rock) == 12:
        s += ["INSERT INTO table_K1_rock VALUES (1, 1.0, 1.1, 0, 100, 0.1, 0, '裂隙 倾角30 倾向120', '0,1;2,3', 1, "
              "120, 30, 2)"]
    else:
        s += ["INSERT INTO table_K1_rock VALUES (1, 1.0, 1.1, 0, 100, 0.1, 0, '裂隙 倾角30 倾向120', '0,1;2,3')"]
    return s + list(extra)


write("fuzz_projectdb", "seed-project", project_db(sound_project()))
write("fuzz_projectdb", "seed-old-rock-and-gamma-tables", project_db(sound_project(rock=ROCK[:8], grdata=GRDATA[:5])))
write("fuzz_projectdb", "seed-trigger-and-view", project_db(sound_project(extra=[
    "CREATE TRIGGER t AFTER INSERT ON table_primary_rock_desc_temp BEGIN "
    "DELETE FROM table_primary_info; SELECT randomblob(1000000); END",
    "CREATE VIEW table_K2_rock AS SELECT * FROM table_K1_rock"])))
write("fuzz_projectdb", "seed-empty-project", project_db([]))
write("fuzz_projectdb", "seed-not-a-database", b"SQLite format 3\0" + bytes(100))

# One byte of a page that libmdb cannot tell the kind of: the library prints a hex dump to standard output
# and "Unrecognized format." to standard error, and still reads the file.
prints = bytearray(mdb)
prints[71048] = 0xF9
write("fuzz_mdb", "seed-library-prints", bytes(prints))

# Project databases that once broke the program: depths beyond int, and an old gamma table with one sample
# 8.4 km below the file's image (its resampling filled millions of samples).
write("fuzz_projectdb", "crash-gamma-depth-1e300",
      project_db(sound_project(extra=["UPDATE table_K1_grdata SET depth = 1e300 WHERE id = 3"])))
write("fuzz_projectdb", "crash-old-gamma-depth-1e300", project_db(sound_project(
    grdata=GRDATA[:5], extra=["UPDATE table_K1_grdata SET depth = 1e300 WHERE id = 3"])))
write("fuzz_projectdb", "crash-old-gamma-mark-1e300", project_db(sound_project(
    grdata=GRDATA[:5], extra=["UPDATE table_K1_grrock SET start_depth = 1e300, stop_depth = -1e300"])))
write("fuzz_projectdb", "oom-old-gamma-sample-at-8-km", project_db(sound_project(
    grdata=GRDATA[:5], extra=["UPDATE table_K1_grdata SET depth = 8388.608 WHERE id = 3"])))
