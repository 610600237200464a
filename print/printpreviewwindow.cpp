/*
 * Previews pages in a dialog by painting them into images only when they scroll into view. A paint
 * shows the kept pictures and a white placeholder for missing ones, then a zero timer draws one
 * missing page and asks for another paint, until nothing in view is missing. The kept pictures are
 * shared by painting, drawing and zooming: a new zoom empties them, and a budget of bytes and
 * pages limits them. Toolbar actions go through the window to the view, which reports its page and
 * status back through two callbacks.
 */
#include "print/printpreviewwindow.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>

// The pages one under the other in a scroll area; draws what comes into view and keeps a bounded set.
class PreviewPageView : public QAbstractScrollArea
{
public:
    PreviewPageView(int count, const QSize &pageSize, int dpi, PrintPreviewWindow::PagePainter painter, QWidget *parent)
        : QAbstractScrollArea(parent), m_count(qMax(0, count)), m_pageSize(pageSize), m_dpi(dpi),
          m_painter(std::move(painter))
    {
        viewport()->setAutoFillBackground(false);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Both callbacks are empty until the window sets them, so they are tested before a call.
    std::function<void(int)> pageChanged;
    std::function<void(const QString &)> status;

    int count() const { return m_count; }
    double zoom() const { return m_zoom; }

    // The order counts: the current page is read while the old zoom still fits the scroll
    // position, and the bars get their new range before showPage, whose position would otherwise
    // be clamped to the old one. The view ends up at the top of that page, as far as the range
    // allows.
    void setZoom(double zoom, bool fitToWidth)
    {
        const int page = currentPage();
        m_fitToWidth = fitToWidth;
        zoom = qBound(0.05, zoom, 4.0);
        if (!qFuzzyCompare(zoom, m_zoom)) {
            m_zoom = zoom;
            // Pictures of another size would only take room.
            m_kept.clear();
        }
        updateBars();
        showPage(page);
        viewport()->update();
    }

    // A viewport 1032 wide leaves 1000 after a gap on both sides; a page 2000 wide then gets a
    // zoom of 0.5.
    void fitWidth()
    {
        const int room = qMax(1, viewport()->width() - 2 * kGap);
        setZoom(double(room) / qMax(1, m_pageSize.width()), true);
    }

    // With pages shown 484 high the step is 500: position 0 gives 234 / 500 = 0, and from position
    // 266 on the result is 1, when just over half of page 0 has scrolled away. Without pages it is
    // 0.
    int currentPage() const
    {
        const int step = shownSize().height() + kGap;
        return qBound(0, (verticalScrollBar()->value() + step / 2 - kGap) / qMax(1, step), qMax(0, m_count - 1));
    }

    void showPage(int index)
    {
        index = qBound(0, index, qMax(0, m_count - 1));
        verticalScrollBar()->setValue(pageTop(index) - kGap);
    }

    // The pages (some) part of which is in view.
    QList<int> visiblePages() const
    {
        QList<int> pages;
        const int step = shownSize().height() + kGap;
        const int top = verticalScrollBar()->value();
        const int bottom = top + viewport()->height();
        // Starts at the page around the top edge instead of at 0. With a step of 500, a top of 600
        // and a viewport 700 high it starts at page 1, takes 1 and 2 and stops at page 3, whose
        // top is 1516. The inner test drops a page of which only the gap below is in view.
        for (int i = qMax(0, (top - kGap) / qMax(1, step)); i < m_count && pageTop(i) < bottom; ++i) {
            if (pageTop(i) + shownSize().height() > top)
                pages << i;
        }
        return pages;
    }

    // Draws the first page in view that is not drawn yet; false when there is none.
    bool drawNextPending()
    {
        for (int i : visiblePages()) {
            if (keptImage(i).isNull()) {
                drawPage(i);
                viewport()->update();
                return true;
            }
        }
        return false;
    }

    QImage keptImage(int index) const
    {
        // A picture of another size counts as missing, so that page is drawn again.
        for (const Kept &k : m_kept) {
            if (k.index == index && k.image.size() == storedSize())
                return k.image;
        }
        return QImage();
    }

    int keptCount() const { return m_kept.size(); }
    qint64 keptBytes() const
    {
        qint64 bytes = 0;
        for (const Kept &k : m_kept)
            bytes += k.image.sizeInBytes();
        return bytes;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
        bool pending = false;
        for (int i : visiblePages()) {
            const QRect rect = pageRect(i);
            const QImage image = keptImage(i);
            if (!image.isNull()) {
                // Above zoom 1 the stored page has the size it was drawn in and is stretched here;
                // otherwise the sizes match and no smoothing is needed.
                p.setRenderHint(QPainter::SmoothPixmapTransform, image.size() != rect.size());
                p.drawImage(rect, image);
                // Marks the page as just used, so that keep() lets go of it later than pages not
                // painted since.
                touch(i);
            } else {
                pending = true;
                p.fillRect(rect, Qt::white);
                p.setPen(Qt::darkGray);
                p.drawText(rect, Qt::AlignCenter, PrintPreviewWindow::tr("正在绘制第 %1 页 ...").arg(i + 1));
            }
            p.setPen(Qt::black);
            // drawRect reaches one pixel beyond its rectangle at the right and bottom, so moving
            // the other two edges out puts the frame around the page, not on it.
            p.drawRect(rect.adjusted(-1, -1, 0, 0));
        }
        // The missing pages are drawn one at a time after this paint, so that the window stays responsive.
        if (pending && !m_drawScheduled) {
            // The flag allows one timer at a time. It is cleared before the drawing, so that the
            // paint requested by drawNextPending can schedule the next missing page.
            m_drawScheduled = true;
            QTimer::singleShot(0, this, [this]() {
                m_drawScheduled = false;
                drawNextPending();
            });
        }
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        // In fit mode the zoom itself follows the new width, and setZoom updates the bars as well.
        if (m_fitToWidth)
            fitWidth();
        else
            updateBars();
    }

    // Page positions are computed from the scroll bars at paint time, so a scroll repaints the
    // viewport instead of moving its pixels.
    void scrollContentsBy(int, int) override
    {
        viewport()->update();
        if (pageChanged)
            pageChanged(currentPage());
    }

private:
    struct Kept {
        int index;
        QImage image;
        quint64 used;
    };
    static constexpr int kGap = 16;

    QSize shownSize() const
    {
        return QSize(qMax(1, qRound(m_pageSize.width() * m_zoom)), qMax(1, qRound(m_pageSize.height() * m_zoom)));
    }
    // A page is kept at the size it is shown, never larger than drawn.
    QSize storedSize() const { return m_zoom < 1.0 ? shownSize() : m_pageSize; }
    int pageTop(int index) const { return kGap + index * (shownSize().height() + kGap); }

    QRect pageRect(int index) const
    {
        const QSize size = shownSize();
        const int x = qMax(kGap, (viewport()->width() - size.width()) / 2) - horizontalScrollBar()->value();
        return QRect(QPoint(x, pageTop(index) - verticalScrollBar()->value()), size);
    }

    void updateBars()
    {
        const QSize size = shownSize();
        // Three pages of 484 make 16 + 3 * 500 = 1516; a viewport 700 high then leaves a range of
        // 0 to 816.
        const int height = kGap + m_count * (size.height() + kGap);
        const int width = size.width() + 2 * kGap;
        verticalScrollBar()->setRange(0, qMax(0, height - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setSingleStep(qMax(1, size.height() / 20));
        horizontalScrollBar()->setRange(0, qMax(0, width - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setSingleStep(qMax(1, size.width() / 20));
    }

    void touch(int index)
    {
        for (Kept &k : m_kept) {
            if (k.index == index)
                k.used = ++m_clock;
        }
    }

    void drawPage(int index)
    {
        if (status)
            status(PrintPreviewWindow::tr("正在绘制第 %1 / %2 页 ...").arg(index + 1).arg(m_count));
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QImage page(m_pageSize, QImage::Format_RGB32);
        // Fonts given in points come out as on the printer.
        const int dotsPerMeter = qRound(m_dpi / 0.0254);
        page.setDotsPerMeterX(dotsPerMeter);
        page.setDotsPerMeterY(dotsPerMeter);
        page.fill(Qt::white);
        {
            // The inner block ends the painter before the image is scaled or shared.
            QPainter painter(&page);
            if (m_painter)
                m_painter(&painter, index);
        }
        const QImage stored = page.size() == storedSize()
                                  ? page
                                  : page.scaled(storedSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        page = QImage();
        keep(index, stored);
        QGuiApplication::restoreOverrideCursor();
        if (status)
            status(QString());
    }

    // Keeps the page, then lets go of the pages out of view used longest ago until the kept ones fit their
    // budget again. The pages in view stay: at any zoom they take about the room of the window.
    void keep(int index, const QImage &image)
    {
        // Runs backwards so that a removal does not shift entries still to be visited.
        for (int k = m_kept.size() - 1; k >= 0; --k) {
            if (m_kept[k].index == index)
                m_kept.removeAt(k);
        }
        m_kept.append({index, image, ++m_clock});
        const QList<int> inView = visiblePages();
        while (keptBytes() > PrintPreviewWindow::kKeptBytes || m_kept.size() > PrintPreviewWindow::kKeptPages) {
            int oldest = -1;
            for (int k = 0; k < m_kept.size(); ++k) {
                if (m_kept[k].index == index || inView.contains(m_kept[k].index))
                    continue;
                if (oldest < 0 || m_kept[k].used < m_kept[oldest].used)
                    oldest = k;
            }
            // What is left is in view or was just drawn, so the budget may stay exceeded. Dropping
            // pages in view would make drawNextPending draw them again without end.
            if (oldest < 0)
                break;
            m_kept.removeAt(oldest);
        }
    }

    int m_count;
    QSize m_pageSize;
    int m_dpi;
    PrintPreviewWindow::PagePainter m_painter;
    double m_zoom = 0.5;
    // On from the start, so the first resize replaces the zoom of 0.5 with the fitting one.
    bool m_fitToWidth = true;
    QList<Kept> m_kept;
    quint64 m_clock = 0;
    bool m_drawScheduled = false;
};

PrintPreviewWindow::PrintPreviewWindow(int pageCount, const QSize &pageSize, int dpi, PagePainter pagePainter,
                                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintPreviewWindow"));
    setWindowTitle(tr("打印预览"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_view = new PreviewPageView(pageCount, pageSize, dpi, std::move(pagePainter), this);
    m_view->setObjectName(QStringLiteral("previewPages"));

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewToolBar"));
    QAction *fit = bar->addAction(tr("适合宽度"));
    QAction *zoomIn = bar->addAction(tr("放大"));
    QAction *zoomOut = bar->addAction(tr("缩小"));
    bar->addSeparator();
    QAction *previous = bar->addAction(tr("上一页"));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("spinBoxPage"));
    m_pageBox->setRange(pageCount > 0 ? 1 : 0, qMax(0, pageCount));
    bar->addWidget(m_pageBox);
    bar->addWidget(new QLabel(QStringLiteral(" / %1 ").arg(pageCount), this));
    QAction *next = bar->addAction(tr("下一页"));
    bar->addSeparator();
    QAction *print = bar->addAction(tr("打印"));
    print->setObjectName(QStringLiteral("actionPrint"));

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("labelStatus"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);

    connect(fit, &QAction::triggered, this, &PrintPreviewWindow::fitWidth);
    connect(zoomIn, &QAction::triggered, this, [this]() { setZoom(zoom() * 1.25); });
    connect(zoomOut, &QAction::triggered, this, [this]() { setZoom(zoom() / 1.25); });
    connect(previous, &QAction::triggered, this, [this]() { showPage(currentPage() - 1); });
    connect(next, &QAction::triggered, this, [this]() { showPage(currentPage() + 1); });
    connect(m_pageBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int page) {
        if (page - 1 != currentPage())
            showPage(page - 1);
    });
    connect(print, &QAction::triggered, this, &PrintPreviewWindow::printRequested);
    // Set once m_pageBox and m_status exist, since the callbacks use them.
    m_view->pageChanged = [this](int) { updatePageLabel(); };
    m_view->status = [this](const QString &text) {
        m_status->setText(text);
        // Said before the page's drawing blocks the window.
        m_status->repaint();
    };
    updatePageLabel();
}

PrintPreviewWindow::~PrintPreviewWindow() = default;

int PrintPreviewWindow::pageCount() const
{
    return m_view->count();
}

int PrintPreviewWindow::currentPage() const
{
    return m_view->currentPage();
}

void PrintPreviewWindow::showPage(int index)
{
    m_view->showPage(index);
    // Needed although scrolling reports the page too: when the scroll position does not change, no
    // report comes and the box would keep a typed number that is not the current page.
    updatePageLabel();
}

double PrintPreviewWindow::zoom() const
{
    return m_view->zoom();
}

// A zoom set here leaves fit mode, so later resizes keep it until fitWidth is called.
void PrintPreviewWindow::setZoom(double zoom)
{
    m_view->setZoom(zoom, false);
}

void PrintPreviewWindow::fitWidth()
{
    m_view->fitWidth();
}

// Draws what is in view without waiting for the timer and returns how many pages that took. The
// loop ends because keep() does not let go of pages in view.
int PrintPreviewWindow::drawPendingPages()
{
    int drawn = 0;
    while (m_view->drawNextPending())
        ++drawn;
    return drawn;
}

int PrintPreviewWindow::keptPageCount() const
{
    return m_view->keptCount();
}

qint64 PrintPreviewWindow::keptBytes() const
{
    return m_view->keptBytes();
}

QImage PrintPreviewWindow::keptPage(int index) const
{
    return m_view->keptImage(index);
}

void PrintPreviewWindow::updatePageLabel()
{
    if (m_view->count() == 0)
        return;
    // Blocked so that following a scroll does not run the box's own handler, which is there for
    // the user's input.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(m_view->currentPage() + 1);
}
