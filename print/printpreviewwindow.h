#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QSize>

#include <functional>

class QAction;
class QLabel;
class QPainter;
class QSpinBox;
class PreviewPageView;

// The print preview: the pages one under the other, each drawn only when it comes into view and only a few
// kept, so that a report of hundreds of pages opens at once and takes no more memory than one of ten. Until a
// page is drawn its place says which page is being drawn.
class PrintPreviewWindow : public QDialog
{
    Q_OBJECT
public:
    // Draws page index (0-based) on a painter of a page of pageSize pixels at dpi.
    using PagePainter = std::function<void(QPainter *painter, int index)>;

    PrintPreviewWindow(int pageCount, const QSize &pageSize, int dpi, PagePainter pagePainter,
                       QWidget *parent = nullptr);
    ~PrintPreviewWindow() override;

    int pageCount() const;
    // The page at the top of the view (0-based).
    int currentPage() const;
    // Scrolls page index to the top of the view.
    void showPage(int index);
    // Zoom: 1 shows a page at its printed pixel size.
    double zoom() const;
    void setZoom(double zoom);
    void fitWidth();

    // Draws the pages in view that are not drawn yet at once (the view draws them one by one after a paint,
    // keeping the window responsive); returns how many it drew.
    int drawPendingPages();
    // How many drawn pages are kept: besides those in view, at most kKeptPages of them in kKeptBytes.
    int keptPageCount() const;
    qint64 keptBytes() const;
    // The kept picture of a page as shown (null when it is not drawn or no longer kept).
    QImage keptPage(int index) const;

    static constexpr qint64 kKeptBytes = 48LL * 1024 * 1024;
    static constexpr int kKeptPages = 8;

signals:
    // "打印" was chosen.
    void printRequested();

private:
    void updatePageLabel();

    PreviewPageView *m_view = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_status = nullptr;
};
