#pragma once

#include <QStringList>
#include <QTableWidget>
#include <QVector>

// Lists the data files registered in the open project, one row per hole-file index row. It never
// touches the database: the view container fills it and passes its requests up.
class ShowDataBaseWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit ShowDataBaseWidget(QWidget *parent = nullptr);

    void setDrillHoleInfoList(const QStringList &holeNums, const QVector<double> &diameters,
                              const QVector<double> &depths, const QStringList &filePaths,
                              const QVector<double> &fileSizes, const QVector<int> &pixelDepths,
                              const QVector<int> &dateTimes);
    int getCurrentRow() const;
    void setCurrentHoleName(const QString &name);
    void setCurrentHoleDiameter(int diameter);
    void setCurrentHoleDepth(double depth);
    void clearTable();
    // File name (column 3) of a row; empty outside the table.
    QString getFileName(int row) const;

signals:
    // Return on a row: its survey is to be opened, as on a double-click.
    void openRequested(QTableWidgetItem *item);
    void menuFileAddTriggered();
    void menuFileDelTriggered();
    void menuFileDirOpenTriggered();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void onMenuFileAddTriggered();
    void onMenuFileDelTriggered();
    void onMenuFileOpenTriggered();

private:
    void setupUi();
    void setCurrentText(int column, const QString &text);
};
