#pragma once

#include <QString>

class QLabel;
class QWidget;

// A label in its widget font made bold and `scale` times as large: the
// headings and section titles of the dialogs and windows.
QLabel *boldLabel(const QString &text, QWidget *parent, qreal scale = 1.0);
