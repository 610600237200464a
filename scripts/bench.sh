#!/usr/bin/env bash
# Builds every benchmark and runs each with its plain baseline, then prints one table: benchmark, ours,
# baseline, ratio (ours / baseline, wall-clock time) and the aim where one is set.
#   scripts/bench.sh                 every benchmark
#   scripts/bench.sh scroll contrast only the benchmarks whose name contains one of the words
# ORBIS_BUILD_DIR (default build) and JOBS (build jobs, default 3) may be set. Results of one run are
# kept as JSON under $ORBIS_BUILD_DIR/bench-results/. On a shared or loaded machine compare ratios, not
# times: both sides of a row run in the same process, one after the other.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ORBIS_BUILD_DIR:-build}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

benches=()
for src in bench/bench_*.cpp; do
    name="$(basename "$src" .cpp)"
    if [ "$#" -eq 0 ]; then
        benches+=("$name")
    else
        for word in "$@"; do
            case "$name" in *"$word"*) benches+=("$name"); break ;; esac
        done
    fi
done
[ "${#benches[@]}" -gt 0 ] || { echo "no benchmark matches: $*" >&2; exit 1; }

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >&2
cmake --build "$BUILD_DIR" -j "${JOBS:-3}" --target "${benches[@]}" >&2

out="$BUILD_DIR/bench-results"
mkdir -p "$out"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for name in "${benches[@]}"; do
    run=("$BUILD_DIR/bench/$name" --benchmark_out="$out/$name.json" --benchmark_out_format=json)
    case "$name" in
    # These need a display with GL (Mesa's software renderer under Xvfb).
    bench_cylinder | bench_track3d | bench_videowidget)
        if command -v xvfb-run >/dev/null; then
            run=(env -u QT_QPA_PLATFORM LP_NUM_THREADS=1 xvfb-run -a -s "-screen 0 1920x1080x24" "${run[@]}")
        else
            echo "$name: skipped, xvfb-run is missing" >&2
            continue
        fi
        ;;
    esac
    echo "running $name" >&2
    if ! "${run[@]}" >"$out/$name.log" 2>&1; then
        echo "$name failed, see $out/$name.log" >&2
    fi
done

/usr/bin/python3 - "$out" "${benches[@]}" <<'EOF'
import json, os, re, sys

out, names = sys.argv[1], sys.argv[2:]
# benchmark file: (ours, baseline, aim) by entry name; modifiers such as iterations:3 or real_time
# are left out of the names, and repeated runs are read from their median.
PAIRS = {
    # The add against a plain read and insert that builds the same two depth indexes.
    "bench_addfile": [("BM_AddFile", "BM_PlainReadInsertIndexed", 1.3),
                      ("BM_AddFile", "BM_PlainReadAndInsert", None)],
    "bench_composeimage": [("BM_ComposeImage", "BM_MemcpyNearestRows", None)],
    "bench_contrast": [("BM_ContrastParallel/0", "BM_ContrastSerialLoop/0", 1.0),
                       ("BM_ContrastParallel/1", "BM_ContrastSerialLoop/1", 1.0)],
    "bench_cylinder": [("cylinderView", "bareStrip", None)],
    "bench_database": [("BM_OurBulkInsert", "BM_PlainSqliteInsert", None),
                       ("BM_OurDepthWindowQuery", "BM_PlainDepthWindowQuery", None)],
    "bench_docxwriter": [("BM_SaveReport", "BM_PlainMinizip", None)],
    "bench_fileoperation": [("BM_ReadImageRows/0", "BM_PlainFread", 1.2),
                            ("BM_ReadImageRows/90", "BM_PlainFread", 1.2)],
    "bench_filetools": [("BM_Check", "BM_CheckBaselineRead", None),
                        ("BM_MergeOverlap", "BM_MergeBaselineCopy", None),
                        ("BM_SplitInterval", "BM_SplitBaselineCopy", None),
                        ("BM_Convert", "BM_ConvertBaseline", None)],
    "bench_fisherdensity": [("BM_ComputeGrid/6/2", "BM_PlainLoop/6", None),
                            ("BM_PaintNet", "BM_FillRectBaseline", None)],
    "bench_grcurve": [("paintWindow/100000", "paintWindow/1000", None)],
    "bench_mp4tools": [("BM_ExportMdat", "BM_PlainCopyOfCutRecording", None)],
    # Memory, not time: a 400 m display section against a 1 m one, and the resident memory with 1 m shown
    # after a 400 m section against before it.
    "bench_longsection": [("BM_WindowPeak/400", "BM_WindowPeak/1", 2.0),
                          ("BM_ResidentAfterGoingBack", "BM_ResidentAt1m", 1.1)],
    # The large file's open against the small file's: the depth indexes keep it flat.
    "bench_openfile": [("BM_OpenWindow/1000000", "BM_OpenWindow/10000", 1.1),
                       ("BM_OpenWindow/10000", "BM_PlainFreadWindow/10000", None),
                       ("BM_FirstOpenOlderProject/1000000", "BM_OpenWindow/1000000", None)],
    "bench_pageexport": [("BM_ExportPerPage", "BM_PlainPage", None)],
    # A whole paint and a mouse-move repaint while picking come from the kept picture; the repaint after a
    # label setting changed, after a scroll step (every layer painted again, the marks' pictures moved) and
    # after a mark edit (the marks over the kept rulers and image).
    "bench_planarpaint": [("BM_PlanarPaint", "BM_FillAndDrawImage", 2.0),
                          ("BM_PlanarMouseMove", "BM_FillAndDrawImage", 1.5),
                          ("BM_PlanarPaintAfterChange", "BM_FillAndDrawImage", 2.0),
                          ("BM_PlanarScrollStep", "BM_FillAndDrawImage", 2.0),
                          ("BM_PlanarMarkEdit", "BM_FillAndDrawImage", 2.0)],
    "bench_playerdecode": [("BM_PlayerDecodeIntoRing", "BM_PlainDecodeLoop", None)],
    "bench_printpdf": [("BM_PrintTenPages", "BM_PlainCellImagesToPdf", None)],
    "bench_reportcell": [("BM_ReportCell", "BM_PlainCell", 2.0)],
    # A scroll step against the two window queries by plain sqlite3 (each its own read of the file) and a fread of
    # the rows; ours reads the project once for both and builds the display rows the baseline leaves out.
    "bench_scrollwindow": [("BM_ScrollStep/%d" % i, "BM_PlainScrollStep/%d" % i, 1.3) for i in range(4)],
    "bench_stitchengine": [("BM_EnginePerFrame/0", "BM_OpenCvBaselinePerFrame/0", None),
                           ("BM_EnginePerFrame/1", "BM_OpenCvBaselinePerFrame/1", 2.5),
                           ("BM_RingPushPop1280", "BM_PlainMemcpy1280", 2.0)],
    # The ring preview's conversion against one cvtColor of the same I420 frame.
    "bench_stitchpreview": [("BM_PreviewConversion", "BM_CvtColorI420", 1.5)],
    "bench_stitchunwrap": [("BM_EngineUnwrap/0", "BM_OpenCvCvtColorRemap/0", None),
                           ("BM_EngineUnwrap/1", "BM_OpenCvCvtColorRemap/1", 1.2)],
    "bench_track3d": [("BM_ViewStations", "BM_PlainPointBatch", None)],
    # The rule for a survey's rows at 2^25 rows, every second one damaged (2^31-1, random) and sound, against the
    # plain pass over the counts; bytes_per_row in the log tells the memory.
    "bench_surveyrowrule": [("BM_SurveyRowRule/0", "BM_PlainCountScan/0", None),
                            ("BM_SurveyRowRule/1", "BM_PlainCountScan/1", None),
                            ("BM_SurveyRowRule/2", "BM_PlainCountScan/2", None)],
    "bench_trackexport": [("BM_ExportTrackFile", "BM_PlainFread", None)],
    "bench_trackpage": [("BM_UpdateTrackPage", "BM_PlainTableFill", None)],
    "bench_videoplayback": [("BM_ClipPlayerPerPicture", "BM_PlainDecodePerPicture", None)],
    "bench_videowidget": [("BM_WidgetPlaysToEnd", "BM_PlainOneThreadDecode", None)],
    "bench_videoyuvinfo": [("BM_PackYuvRecords", "BM_PlainMemcpy", None)],
    # The whole-hole Word report (page images, pictures and the file) and the page-image export of a 100 m
    # survey against the same pictures encoded with the same encoders on every core and stored in a zip.
    "bench_wholereport": [("BM_WordReport", "BM_PlainReportPictures", 1.5),
                          ("BM_PageImageExport", "BM_PlainPageImages", 1.5)],
    "bench_workbook": [("BM_ModelWriteTest", "BM_PlainLibxlsxwriter", 2.0),
                       ("BM_ReadSheet", "BM_PlainXmlCount", None)],
}
# Memory aims: a counter (MB) of one entry against the same counter of the smaller case, in the same run.
MEMORY = {
    # The print preview of 400 pages against one of 10, each paged through to its end.
    "bench_printpreview": [("BM_PreviewPeakMemory/400", "BM_PreviewPeakMemory/10", "peak_MB", 2.0)],
    # The resident memory after a second Word report, print and preview against after the first: it adds nothing.
    "bench_reportmemory": [("BM_ReportResident/2", "BM_ReportResident/1", "resident_MB", 1.05),
                           # The Word report of a 100 m and a 400 m hole against a 10 m one, and the page images of
                           # the 400 m hole against the 10 m one's: no more held at once whatever the hole's length.
                           ("BM_ReportPeak/100/0", "BM_ReportPeak/10/0", "peak_MB", 1.5),
                           ("BM_ReportPeak/400/0", "BM_ReportPeak/10/0", "peak_MB", 1.5),
                           ("BM_ReportPeak/400/1", "BM_ReportPeak/10/1", "peak_MB", 1.5),
                           # What the 10 m Word report adds at its peak against the plain encoding of as many distinct
                           # pages at once as its workers encode: the report's own copies and drawing on top of them.
                           ("BM_ReportPeak/10/0", "BM_PlainPagesPeak", "added_MB", 1.75)],
}
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
# Size benchmarks: (entry, our counter, baseline counter, aim) compared by their counters, not their times.
SIZES = {
    # The Word report's bytes per printed page against the same pages as PNG at the print resolution (150 dpi).
    "bench_reportsize": [("BM_WordReport/%d" % k, "docx_bytes_per_page", "png150_bytes_per_page", 2.0)
                         for k in range(2)],
    # What the first Word report, print and preview keep of the process's own memory against what they took at
    # their peak: the work gives back what it held (first-use caches and the allocator's reserve may stay).
    "bench_reportmemory": [("BM_ReportResident/1", "kept_bytes", "peak_added_bytes", 0.25)],
}


def plain(name):
    parts = [p for p in name.split("/") if ":" not in p and p not in ("real_time", "process_time", "manual_time")]
    return "/".join(parts)


def results(path):
    found = {}
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return found
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        if b.get("run_type") == "aggregate":
            # The median of repeated runs: a moment of heavy load on a shared machine does not move it.
            if b.get("aggregate_name") != "median":
                continue
            name = plain(b.get("run_name", b["name"]))
        else:
            name = plain(b["name"])
            if name in found:  # repetitions without aggregates: keep the first
                continue
        found[name] = b["real_time"] * TO_MS.get(b.get("time_unit", "ns"), 1e-6)
    return found


def counters(path):
    found = {}
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return found
    for b in data.get("benchmarks", []):
        if b.get("error_occurred") or b.get("run_type") == "aggregate":
            continue
        found.setdefault(plain(b["name"]), b)
    return found


def fmt_bytes(n):
    if n is None:
        return "—"
    if n >= 1e6:
        return "%.2f MB" % (n / 1e6)
    return "%.0f kB" % (n / 1e3)


def fmt(ms):
    if ms is None:
        return "—"
    if ms >= 100:
        return "%.0f ms" % ms
    if ms >= 1:
        return "%.2f ms" % ms
    return "%.1f µs" % (ms * 1000)


def counter_values(path, counter):
    found = {}
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return found
    for b in data.get("benchmarks", []):
        if not b.get("error_occurred") and b.get("run_type") != "aggregate" and counter in b:
            found.setdefault(plain(b["name"]), b[counter])
    return found


rows = []
for name in names:
    if name in MEMORY:
        for ours, base, counter, aim in MEMORY[name]:
            found = counter_values(os.path.join(out, name + ".json"), counter)
            a, b = found.get(ours), found.get(base)
            ratio = a / b if a is not None and b else None
            met = "" if ratio is None else ("met" if ratio <= aim else "MISSED")
            rows.append(("%s: %s %s" % (name, ours, counter), "—" if a is None else "%.0f MB" % a,
                         "%s %s" % (base, "—" if b is None else "%.0f MB" % b),
                         "%.2f×" % ratio if ratio is not None else "—", "≤ %g×" % aim, met))
        if name not in SIZES:  # a benchmark may have aims of both kinds
            continue
    if name in SIZES:
        entries = counters(os.path.join(out, name + ".json"))
        for entry, ours, base, aim in SIZES[name]:
            b = entries.get(entry, {})
            a, c = b.get(ours), b.get(base)
            ratio = a / c if a is not None and c else None
            met = "" if aim is None or ratio is None else ("met" if ratio <= aim else "MISSED")
            rows.append(("%s: %s (%s)" % (name, entry, ours), fmt_bytes(a), "%s %s" % (base, fmt_bytes(c)),
                         "%.2f×" % ratio if ratio is not None else "—", "≤ %g×" % aim if aim else "—", met))
        continue
    found = results(os.path.join(out, name + ".json"))
    pairs = PAIRS.get(name)
    if not pairs:  # a benchmark without a known pair: its entries, one a row
        pairs = [(n, None, None) for n in found]
        if not pairs:
            rows.append((name, "—", "—", "—", "—", "no result"))
    for ours, base, aim in pairs:
        a, b = found.get(ours), found.get(base) if base else None
        ratio = a / b if a is not None and b else None
        met = "" if aim is None or ratio is None else ("met" if ratio <= aim else "MISSED")
        rows.append(("%s: %s" % (name, ours), fmt(a), ("%s %s" % (base, fmt(b))) if base else "—",
                     "%.2f×" % ratio if ratio is not None else "—", "≤ %g×" % aim if aim else "—", met))

print("| benchmark | ours | baseline | ratio | aim | |")
print("|---|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
EOF
