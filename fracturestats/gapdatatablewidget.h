/*
 * Declares a widget that owns one table and emits its row selection again, so that users can
 * connect to the wrapper without including the table class.
 */
#pragma once

#include <QStringList>
#include <QVector2D>
#include <QVector>
#include <QWidget>

class GapDataTableHelper;
class QVBoxLayout;

// Thin wrapper around the fracture list that relays its selection.
class GapDataTableWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GapDataTableWidget(QWidget *parent = nullptr);
    ~GapDataTableWidget() override;

    void setData(const QVector<QVector2D> &dips, const QStringList &descriptions, const QVector<QVector2D> &depths);
    void clearData();
    // The table belongs to this widget through Qt's parent ownership: a caller may use the pointer
    // while the widget lives but must not delete it.
    GapDataTableHelper *tableHelper() const { return m_tableHelper; }

signals:
    void selectedChanged(const int selectedIndex);

private slots:
    void onSelectedChanged(const int selectedIndex);

private:
    void setupUi();
    void connectSignals();

    QVBoxLayout *m_layout = nullptr;
    GapDataTableHelper *m_tableHelper = nullptr;
};
