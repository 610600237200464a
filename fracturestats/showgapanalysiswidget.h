#pragma once

#include <QVector2D>
#include <QVector>
#include <QWidget>

class GapAnaGraphWidget;
class GapAnaTableWidget;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The fracture analysis page: one depth page of the file's fractures as depth tracks and as the diagram
// stack, with the rose type, the page start and the page length (remembered in the settings) and paging.
class ShowGapAnalysisWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowGapAnalysisWidget(QWidget *parent = nullptr);
    ~ShowGapAnalysisWidget() override;

    // dips: (dip direction, dip); depths: (start, stop); a fracture is placed by its stop depth.
    void setData(QVector<QVector2D> dips, QVector<QVector2D> depths);
    void setFileDepthRange(double begin, double end);

    // The page after paging up or down from a start s with page length len in a file [begin, end];
    // false when the page does not move.
    static bool pageUp(double s, double len, double begin, double *newStart, double *newStop);
    static bool pageDown(double s, double len, double end, double *newStart, double *newStop);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_radioButtonPitch_clicked();
    void on_radioButtonTrend_clicked();
    void on_lEditPageStart_editingFinished();
    void on_cBoxPageLen_currentIndexChanged(int index);
    void on_btnPageUp_clicked();
    void on_btnPageDn_clicked();

private:
    void setupUi();
    void applyPage(double start, double stop);

    GapAnaTableWidget *m_tableWidget = nullptr;
    GapAnaGraphWidget *m_graphWidget = nullptr;
    double m_fileBeginDepth = 0.0;
    double m_fileEndDepth = 0.0;

    QButtonGroup *btnGroup = nullptr;
    QRadioButton *radioButtonPitch = nullptr;
    QRadioButton *radioButtonTrend = nullptr;
    QLineEdit *lEditFileRangeH = nullptr;
    QLineEdit *lEditPageStart = nullptr;
    QComboBox *cBoxPageLen = nullptr;
    QLineEdit *lEditPageNum = nullptr;
    QPushButton *btnPageUp = nullptr;
    QPushButton *btnPageDn = nullptr;
};
