#pragma once

#include <QWidget>

// What the fracture diagrams share as widgets: the right-button menu that offers the export of the
// fracture diagrams while the page shows an imported fracture list.
class FractureDiagramWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FractureDiagramWidget(QWidget *parent = nullptr);
    ~FractureDiagramWidget() override;

    void setExportMenuEnabled(bool enabled);
    bool isExportMenuEnabled() const;

signals:
    void exportPolarRoseImage();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_exportMenuEnabled = false;
};
