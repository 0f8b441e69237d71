/*
 * Makes a QLabel in its own default font made bold, multiplying the point size only when scale is
 * not 1 (13 pt × 1.15 = 14.95 pt).
 */
#include "ui/widgets/boldlabel.h"

#include <QLabel>

QLabel *boldLabel(const QString &text, QWidget *parent, qreal scale)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    if (scale != 1.0)
        font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}
