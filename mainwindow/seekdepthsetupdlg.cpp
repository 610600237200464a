/*
 * Fills the shared depth form with a field for the depth to seek and hands the typed depth back as
 * a number.
 */
#include "mainwindow/seekdepthsetupdlg.h"

SeekDepthSetupDlg::SeekDepthSetupDlg(QWidget *parent) : DepthFormDlg(parent)
{
    setupUi();
}

SeekDepthSetupDlg::~SeekDepthSetupDlg() = default;

void SeekDepthSetupDlg::initialize() {}

void SeekDepthSetupDlg::setupUi()
{
    buildForm("SeekDepthSetupDlg", tr("深度定位"),
              {"labelSeekDepth", "lEditSeekDepth", "labelSeekDepthUnit", tr("定位深度：")});
    // Has to follow buildForm: the lookup by name covers the children present at this moment.
    connectSlots();
}

void SeekDepthSetupDlg::connectSlots()
{
    QMetaObject::connectSlotsByName(this);
}

void SeekDepthSetupDlg::setParams(float startDepth, float stopDepth, float seekDepth)
{
    setValues(startDepth, stopDepth, seekDepth);
}

float SeekDepthSetupDlg::getSeekDepth() const
{
    return typedValue();
}
