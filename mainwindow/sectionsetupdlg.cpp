/*
 * Fills the shared depth form with a field for a section length and hands the typed length back as
 * a number.
 */
#include "mainwindow/sectionsetupdlg.h"

SectionSetupDlg::SectionSetupDlg(QWidget *parent) : DepthFormDlg(parent)
{
    setupUi();
}

SectionSetupDlg::~SectionSetupDlg() = default;

void SectionSetupDlg::initialize() {}

void SectionSetupDlg::setupUi()
{
    buildForm("SectionSetupDlg", tr("设置显示段长"),
              {"labelSectionLen", "lEditSectionLen", "labelSectionLenUnit", tr("显示段长")});
    // Runs after buildForm because connecting by name finds only children that already exist.
    connectSlots();
}

void SectionSetupDlg::connectSlots()
{
    QMetaObject::connectSlotsByName(this);
}

void SectionSetupDlg::setParams(float startDepth, float stopDepth, float sectionLen)
{
    setValues(startDepth, stopDepth, sectionLen);
}

float SectionSetupDlg::getSectionLen() const
{
    return typedValue();
}
