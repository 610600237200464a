#pragma once

#include "mainwindow/depthformdlg.h"

// Asks for the length of the loaded window (image page and gamma page), showing the depth range it
// applies to. The caller checks the value it reads back.
class SectionSetupDlg : public DepthFormDlg
{
    Q_OBJECT
public:
    explicit SectionSetupDlg(QWidget *parent = nullptr);
    ~SectionSetupDlg() override;

    // Shows the three values in fixed notation with two decimals.
    void setParams(float startDepth, float stopDepth, float sectionLen);
    // The typed length; 0 when the text is not a number.
    float getSectionLen() const;

    // Kept with the form: an empty hook, building the form, and wiring the buttons by name only.
    void initialize();
    void setupUi();
    void connectSlots();
};
