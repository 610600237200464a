// Paints of the unrolled view at 1900 x 1000 (rulers, the 1280 x 950 composed image, a live sine across the
// width while an attitude is being picked, and 50 stored marks with three-line labels) against a fill plus
// drawImage of the same image into the same rectangle:
//   BM_PlanarPaint            a whole paint of the view as it stands (an expose, a repaint)
//   BM_PlanarMouseMove        a mouse move while picking and the repaint it asks for
//   BM_PlanarPaintAfterChange a paint after a setting that alters the labels changed (the marks painted again
//                             over the kept rulers and image)
//   BM_PlanarScrollStep       the repaint after a scroll step: the next window of rows handed over as the
//                             page does (its composition reported apart), every layer painted again
//   BM_PlanarMarkEdit         a mark's text edited, one edit after another: the page's new mark list and the
//                             repaint (the rulers and the image under the marks are kept)
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_planarpaint
// With ORBIS_PLANAR_PNG=<file> set, the scene is also rendered to that PNG, to look at: painted once, then
// painted again after a change from what the view kept.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <vector>

#include "datafiles/fileheader.h"
#include "imageview/imageplanarhelperwidget.h"
#include "datafiles/displaysections.h"
#include "support/planarviewfixture.h"

#include "bench/interleavedruns.h"

namespace
{

const int kWidth = 1900;
const int kHeight = 1000;

// A window of rows as the page hands it over: 1001 rows of 1280 pixels over 1 m from `firstRow` on, cut every
// 50 rows, so that 20 sections fill the 950-line draw height.
struct Window {
    int firstRow = 0;
    QList<QSharedPointer<ImageRowInfo>> rows;
    QList<QSharedPointer<QImage>> images;
    QVector<QVector2D> depths;
    QVector<QPoint> ranges;

    explicit Window(int first) : firstRow(first)
    {
        rows = PlanarViewFixture::makeRows(1001, 1280, 100.0 + first * 0.001, 0.001);
        for (int top = 0; top < 1000; top += 50) {
            depths.append(QVector2D(rows.at(top)->fDepth, rows.at(top + 50)->fDepth));
            ranges.append(QPoint(top, top + 50));
        }
        images = DisplaySections::makeImages(rows, ranges);
    }
};

// The marks: 50 of them down the window, every fifth an attitude; `edited` changes the fourth one's text as an
// edit in the mark dialog would. Fresh records each time, as the page's list after a store is.
QList<QSharedPointer<RockDescInfo>> makeMarks(bool edited = false)
{
    QList<QSharedPointer<RockDescInfo>> marks;
    for (int i = 0; i < 50; ++i) {
        auto m = QSharedPointer<RockDescInfo>::create();
        const int top = 10 + i * 19;
        m->desc_type = 1 + i % 5;
        m->start_pixel = top;
        m->stop_pixel = top + 15;
        m->coord_pos = m->desc_type == 5
                           ? QString("(%1, %2); ").arg(20 * i).arg(top)
                           : QString("(%1, %2); (%3, %4); ").arg(20 * i).arg(top).arg(20 * i + 90).arg(top + 15);
        m->rock_desc =
            QString("DR: 100.%1 -- 100.%2m, H: 1.5cm, 56.00°, ∠23.00°; \n灰白色花岗岩，节理发育，裂隙面见铁锈色浸染"
                    "\nL = 12.3mm; 局部破碎")
                .arg(top)
                .arg(top + 15);
        if (edited && i == 3)
            m->rock_desc += QString("，已复核");
        marks.append(m);
    }
    return marks;
}

struct Scene {
    ImagePlanarHelperWidget view;
    Scene()
    {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.setRockInfoVisible(true);
        view.resize(kWidth, kHeight);
        view.show();
        auto header = PlanarViewFixture::makeHeader(1.0f, 76);
        view.setShareData(header);
        view.setImageMode(0);
        load(Window(0));
        view.setRockDescList(makeMarks());
        const QRect d = view.getDrawRect();
        view.setToolType(2);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(d.left() + 200, d.top() + 300), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(d.left() + 700, d.top() + 500), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
    }
    // What the page does with the rows of a new window.
    void load(const Window &window)
    {
        view.setPixelRange(window.firstRow, window.firstRow + 1000);
        view.setSectionData(window.rows, window.images, window.depths, window.ranges);
    }
};

void BM_PlanarPaint(benchmark::State &state)
{
    Scene scene;
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        scene.view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["marks drawn"] = scene.view.getVisibleIndexes().size();
}
BENCHMARK(BM_PlanarPaint)->Unit(benchmark::kMillisecond);

// The live end of the trace follows the mouse between two points, so every move changes the picture.
void BM_PlanarMouseMove(benchmark::State &state)
{
    Scene scene;
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    scene.view.render(&target);
    const QRect d = scene.view.getDrawRect();
    int k = 0;
    for (auto _ : state) {
        const QPointF at(d.left() + 700 + (k & 1) * 40, d.top() + 500 + (k & 1) * 25);
        ++k;
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&scene.view, &move);
        scene.view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PlanarMouseMove)->Unit(benchmark::kMillisecond);

void BM_PlanarPaintAfterChange(benchmark::State &state)
{
    Scene scene;
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // What the page calls after a setting that alters the labels changed.
        scene.view.updateView(0);
        scene.view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PlanarPaintAfterChange)->Unit(benchmark::kMillisecond);

// Scroll steps of 25 rows (2.5 cm) down through eight windows, then back to the first: each step hands over
// a window with other rows (every mark moves) and the view repaints. The repaint is timed; the handover (the
// composition of the new rows, measured on its own by bench_composeimage) is reported as handover_ms.
void BM_PlanarScrollStep(benchmark::State &state)
{
    Scene scene;
    // The wheel is held while a pick is under way: a scroll comes with no live trace.
    scene.view.cancelPick();
    std::vector<Window> windows;
    for (int k = 0; k < 8; ++k)
        windows.emplace_back(25 * k);
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    scene.view.render(&target);
    size_t k = 0;
    qint64 handover = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer timer;
        timer.start();
        scene.load(windows[++k % windows.size()]);
        handover += timer.nsecsElapsed();
        state.ResumeTiming();
        scene.view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["handover_ms"] = state.iterations() ? handover / 1e6 / double(state.iterations()) : 0.0;
}
BENCHMARK(BM_PlanarScrollStep)->Unit(benchmark::kMillisecond);

// One mark's text edited and back: the page hands over its new list of marks and the view repaints.
void BM_PlanarMarkEdit(benchmark::State &state)
{
    Scene scene;
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    scene.view.render(&target);
    int k = 0;
    for (auto _ : state) {
        scene.view.setRockDescList(makeMarks(++k & 1));
        scene.view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PlanarMarkEdit)->Unit(benchmark::kMillisecond);

void BM_FillAndDrawImage(benchmark::State &state)
{
    Scene scene;
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const QImage image = *scene.view.getComposeImage();
    const QRect d = scene.view.getDrawRect();
    for (auto _ : state) {
        QPainter painter(&target);
        painter.fillRect(target.rect(), Qt::white);
        painter.drawImage(QRectF(d), image);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_FillAndDrawImage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString png = qEnvironmentVariable("ORBIS_PLANAR_PNG");
    if (!png.isEmpty()) {
        Scene scene;
        QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        scene.view.render(&target);
        scene.view.updateView(0);
        scene.view.render(&target);
        target.save(png);
    }
    std::vector<char *> args = interleavedRunArguments(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
