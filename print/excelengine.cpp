#include "print/excelengine.h"

ExcelEngine::ExcelEngine(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ExcelEngine"));
}

ExcelEngine::~ExcelEngine() = default;

void ExcelEngine::setFileName(QString path)
{
    m_strFileName = path;
}
