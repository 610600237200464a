#pragma once

#include "mainwindow/depthformdlg.h"

// Asks for a depth to jump to on the image page, showing the file's depth range.
class SeekDepthSetupDlg : public DepthFormDlg
{
    Q_OBJECT
public:
    explicit SeekDepthSetupDlg(QWidget *parent = nullptr);
    ~SeekDepthSetupDlg() override;

    // Shows the three values in fixed notation with two decimals.
    void setParams(float startDepth, float stopDepth, float seekDepth);
    // The typed depth; 0 when the text is not a number.
    float getSeekDepth() const;

    // Kept with the form: an empty hook, building the form, and wiring the buttons by name only.
    void initialize();
    void setupUi();
    void connectSlots();
};
