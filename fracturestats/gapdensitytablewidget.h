/*
 * Declares a widget that owns one table and repeats its selection signal, so that other classes
 * need only this wrapper to fill, empty and follow it.
 */
#pragma once

#include <QVector2D>
#include <QVector>
#include <QWidget>

class GapDensityTableHelper;
class QVBoxLayout;

// Thin wrapper around the density page's fracture table that relays its selection.
class GapDensityTableWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GapDensityTableWidget(QWidget *parent = nullptr);
    ~GapDensityTableWidget() override;

    void setData(const QVector<QVector2D> &dips, const QVector<QVector2D> &points);
    void clearData();
    // Stays owned by this widget, its Qt parent, and is valid only as long as the widget lives.
    GapDensityTableHelper *tableHelper() const { return m_tableHelper; }

signals:
    void selectedChanged(const int selectedIndex);

private slots:
    void onSelectedChanged(const int selectedIndex);

private:
    QVBoxLayout *m_layout = nullptr;
    GapDensityTableHelper *m_tableHelper = nullptr;
};
