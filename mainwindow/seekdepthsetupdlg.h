#pragma once

#include <QDialog>

// The depth-jump dialog: start and end depth of the file shown read-only, the target depth editable.
// Only the values are kept for now; its form comes with the image window commands.
class SeekDepthSetupDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SeekDepthSetupDlg(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("SeekDepthSetupDlg"));
    }

    void setParams(float startDepth, float stopDepth, float seekDepth)
    {
        m_fStartDepth = startDepth;
        m_fStopDepth = stopDepth;
        m_fSeekDepth = seekDepth;
    }
    float getSeekDepth() const { return m_fSeekDepth; }

private:
    float m_fStartDepth = 0.0f;
    float m_fStopDepth = 0.0f;
    float m_fSeekDepth = 0.0f;
};
