/*
 * Builds a small panel of three read-only text fields and a contrast slider, and formats the
 * values that callers push into it. Section depths and cursor readings only flow in and are shown
 * as text. The slider is the one control that sends something out: a move updates its caption,
 * stores the value through SystemConfig and then emits a signal. The same stored value sets the
 * slider when the panel is built.
 */
#include "imageview/imageplanarinfowidget.h"

#include "app/systemconfig.h"
#include "numeric/miscutils_numeric.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

ImagePlanarInfoWidget::ImagePlanarInfoWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImagePlanarInfoWidget"));
    resize(378, 181);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(2);
    verticalLayout->setContentsMargins(2, 2, 2, 2);
    groupBoxImageInfo = new QGroupBox(tr("展开图信息"), this);
    groupBoxImageInfo->setObjectName(QStringLiteral("groupBoxImageInfo"));
    verticalLayout->addWidget(groupBoxImageInfo);
    auto *gridLayout = new QGridLayout(groupBoxImageInfo);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(4);

    // Both helpers parent their widgets to the group box, so it has to be created before the first
    // call; the parent also deletes them.
    auto makeLabel = [this](const char *name, const QString &text) {
        auto *label = new QLabel(text, groupBoxImageInfo);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    auto makeEdit = [this](const char *name) {
        auto *edit = new QLineEdit(groupBoxImageInfo);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        return edit;
    };
    labelPageStart = makeLabel("labelPageStart", tr("段信息(m)："));
    lEditPageStart = makeEdit("lEditPageStart");
    labelHScale = makeLabel("labelHScale", tr("图像比例尺："));
    lEditHScale = makeEdit("lEditHScale");
    labelRealDepth = makeLabel("labelRealDepth", tr("深度/角度："));
    lEditRealDepth = makeEdit("lEditRealDepth");
    const int contrast = SystemConfig::getImageContrast();
    labelImageContrast = makeLabel("labelImageContrast", contrastText(contrast));
    sliderImageContrast = new QSlider(Qt::Horizontal, groupBoxImageInfo);
    // The range has to come before the value: a new QSlider spans 0 to 99, so a stored contrast of
    // -40 set first would be clamped to 0 and lost.
    sliderImageContrast->setRange(-255, 255);
    sliderImageContrast->setPageStep(1);
    sliderImageContrast->setValue(contrast);

    gridLayout->addWidget(labelPageStart, 0, 0);
    gridLayout->addWidget(lEditPageStart, 0, 1);
    gridLayout->addWidget(labelHScale, 2, 0);
    gridLayout->addWidget(lEditHScale, 2, 1);
    gridLayout->addWidget(labelRealDepth, 3, 0);
    gridLayout->addWidget(lEditRealDepth, 3, 1);
    gridLayout->addWidget(labelImageContrast, 4, 0);
    gridLayout->addWidget(sliderImageContrast, 4, 1);

    // Connected after the value is set, so building the panel stores and announces nothing.
    connect(sliderImageContrast, &QSlider::valueChanged, this,
            &ImagePlanarInfoWidget::on_sliderImageContrast_valueChanged);
}

ImagePlanarInfoWidget::~ImagePlanarInfoWidget() = default;

QString ImagePlanarInfoWidget::contrastText(int value)
{
    return tr("对比度增强: \n") + QStringLiteral("(%1)").arg(value);
}

void ImagePlanarInfoWidget::setSectionDepthRange(double start, double stop)
{
    // The length in brackets is absolute, so a section given as 12 to 10 still shows a length of
    // 2.
    lEditPageStart->setText(QStringLiteral("%1 ~ %2(%3)")
                                .arg(MiscUtils::depthText(start), MiscUtils::depthText(stop),
                                     MiscUtils::depthText(std::fabs(stop - start))));
}

void ImagePlanarInfoWidget::setImageRealTimeInfo(QVector2D scale, float fDepth, float angle, int pixel_h, ushort)
{
    // Each chained arg fills the lowest marker left, so the calls must keep the order depth, row,
    // angle. The angle is rounded to one decimal: 123.46 shows as 123.5.
    lEditRealDepth->setText(QStringLiteral("%1m(%2) / %3°")
                                .arg(MiscUtils::depthText(double(fDepth)))
                                .arg(pixel_h)
                                .arg(double(angle), 0, 'f', 1));
    lEditHScale->setText(
        QStringLiteral("H: %1 / V: %2").arg(double(scale.x()), 0, 'f', 2).arg(double(scale.y()), 0, 'f', 2));
}

void ImagePlanarInfoWidget::setAngleFromLowSide(bool fromLowSide)
{
    // Only the caption changes here; the angle already shown is not converted, so the next reading
    // has to be passed in the matching reference.
    labelRealDepth->setText(fromLowSide ? tr("深度/距低边角：") : tr("深度/角度："));
}

void ImagePlanarInfoWidget::clearRealTimeInfo()
{
    lEditRealDepth->clear();
    lEditHScale->clear();
}

void ImagePlanarInfoWidget::setPixelRange(int first, int last)
{
    m_nFirstPixel = first;
    m_nLastPixel = last;
}

void ImagePlanarInfoWidget::clearInfo()
{
    // The search is recursive, which it must be because the fields sit inside the group box. It
    // empties the section range too, unlike clearRealTimeInfo, and leaves the slider and the pixel
    // range alone.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->clear();
}

void ImagePlanarInfoWidget::on_sliderImageContrast_valueChanged(int value)
{
    labelImageContrast->setText(contrastText(value));
    // Stored before the signal goes out, so a directly connected slot that reads the setting gets
    // the new value. With QSlider's default tracking this runs repeatedly during a drag, not just
    // on release.
    SystemConfig::setImageContrast(value);
    emit imageColorBoostChanged();
}
