#pragma once

#include <QWidget>
#include <QVector>
#include <QVector2D>

// The fracture analysis page (depth tracks and diagram stack). For now an empty page.
class ShowGapAnalysisWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowGapAnalysisWidget(QWidget *parent = nullptr);
    ~ShowGapAnalysisWidget() override;

    void setData(QVector<QVector2D> dips, QVector<QVector2D> depths);
    void setFileDepthRange(double begin, double end);
};
