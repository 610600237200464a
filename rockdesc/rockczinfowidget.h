#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"

// The rock-description panel of the information pane: the description editor with its template
// picker and the table of the file's marks. For now an empty panel that accepts the pane's calls.
class RockCZInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RockCZInfoWidget(QWidget *parent = nullptr);
    ~RockCZInfoWidget() override;

    void setMapPolygonInfo(const QString &text, RockDescInfo info);
    void setRockDescList(QList<QSharedPointer<RockDescInfo>> list);
    void clearData();
    void setRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> list);
    void setToolType(int tool);
    void setSelectedRockDesc(int index);
    void setPixelRange(int first, int last);
    void clearRockDescText();
    void appendRockDescText(const QString &text);
    void prependRockDescText(const QString &text);

signals:
    void addRockDescToDatabase(RockDescInfo info);
    void delRockDescToDatabase(int index);
    void rockDescSelectedChanged(int index);
    void rockDescJump(int index);
    void exportRockDescToExcel();
};
