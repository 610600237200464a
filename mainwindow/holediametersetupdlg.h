#pragma once

#include <QDialog>
#include <QSharedPointer>
#include <QVector>

#include "datafiles/fileheader.h"
#include "datafiles/holediametersegments.h"

class QDialogButtonBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// The variable hole-diameter dialog: up to ten (start depth, diameter) segments of the open file.
class HoleDiameterSetupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit HoleDiameterSetupDlg(QWidget *parent = nullptr);
    ~HoleDiameterSetupDlg() override;

    // Loads the table from the record (only for file kind 0 or 5).
    void setFileHeader(QSharedPointer<FileHeader> fileHeader);
    // Writes the table back; true when the segments were rewritten.
    bool updateFileHeader(QSharedPointer<FileHeader> *fileHeader);

    int rowCount() const { return m_nRowCount; }
    // The segments the table holds, in table order (loaded rows keep their stored values exactly).
    const QVector<HoleDiameterSegments::Segment> &rows() const { return m_rows; }

public slots:
    // A segment typed into the fields but not added is asked about before the dialog closes.
    void accept() override;

private slots:
    void on_btnAddHoleDiameter_clicked();
    void on_btnDelHoleDiameter_clicked();
    void on_btnClearHoleDiameter_clicked();

private:
    void setupUi();
    void clearTable();
    void showRows();
    void setCell(int row, int column, const QString &text);
    // Adds the typed segment; false, with the refusal said, when it was not added.
    bool addTypedSegment();
    // Whether the fields hold something that is not a row of the table already.
    bool typedSegmentPending() const;

    int m_nRowCount = 0;
    QVector<HoleDiameterSegments::Segment> m_rows;

    QVBoxLayout *verticalLayout = nullptr;
    QGroupBox *groupBoxDiameter = nullptr;
    QGridLayout *gridLayoutGroup = nullptr;
    QWidget *widget = nullptr;
    QGridLayout *gridLayoutInput = nullptr;
    QLabel *labelStartDepth = nullptr;
    QLineEdit *lEditStartDepth = nullptr;
    QLabel *labelStartDepthUnit = nullptr;
    QLabel *labelHoleDiameter = nullptr;
    QLineEdit *lEditHoleDiameter = nullptr;
    QLabel *labelHoleDiameterUnit = nullptr;
    QWidget *widget_2 = nullptr;
    QGridLayout *gridLayoutTable = nullptr;
    QTableWidget *tableWidgetDiameter = nullptr;
    QPushButton *btnAddHoleDiameter = nullptr;
    QPushButton *btnDelHoleDiameter = nullptr;
    QPushButton *btnClearHoleDiameter = nullptr;
    QDialogButtonBox *buttonBoxExit = nullptr;
};
