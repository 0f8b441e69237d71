#pragma once

#include <QColor>
#include <QRect>

class QPainter;
class QStyleOptionButton;

// Shared by the button styles that print their label in one colour: the
// icon recoloured to `color` (its shape kept) and the text beside it,
// centred together in `rect`. Logical pixels; GUI thread.
namespace ButtonLabel {

void draw(QPainter *painter, const QRect &rect, const QStyleOptionButton &option, const QColor &color);

} // namespace ButtonLabel
