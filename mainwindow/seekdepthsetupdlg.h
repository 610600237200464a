#pragma once

#include "mainwindow/depthformdlg.h"

// SeekDepthSetupDlg0
class SeekDepthSetupDlg : public DepthFormDlg
{
    Q_OBJECT
public:
    explicit SeekDepthSetupDlg(QWidget *parent = nullptr);
    ~SeekDepthSetupDlg() override;

    // Shows the three values in fixed notation with two decimals.
    void setParams(float startDepth, float stopDepth, float seekDepth);
    // SeekDepthSetupDlg1; 0 when the text is not a number.
    float getSeekDepth() const;

    // Kept with the form: an empty hook, building the form, and wiring the buttons by name only.
    void initialize();
    void setupUi();
    void connectSlots();
};
