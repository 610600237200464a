#pragma once

#include <QCoreApplication>
#include <QTranslator>

// The framework's Chinese texts, as the program loads them: a message box's button reads "确定".
class ChineseFramework
{
public:
    ChineseFramework()
    {
        m_loaded = m_translator.load(QStringLiteral(":/language/qt_zh_CN.qm"));
        if (m_loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    bool isLoaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};
