#pragma once

#include "store/records.h"

#include <QDialog>
#include <QList>

#include <functional>

class QListWidget;

// The sheet in which the user picks one seal of the library: a header
// "选择印章" with a close button, then one row per seal (picture, name,
// badges "批量章"/"批量骑缝章", certificate line, size "124x124"). Pressing
// a row calls `onSealSelected` with that seal and closes the sheet; the
// close button closes it without calling anything.
//
// Window-modal over its parent; objectName "sealSelectionView", list
// "sealSelectionList", close button "sealSelectionClose". GUI thread.
class SealSelectionView : public QDialog {
    Q_OBJECT
public:
    SealSelectionView(const QList<Seal> &seals, std::function<void(const Seal &)> onSealSelected,
                      QWidget *parent = nullptr);

    // The size line of a row: width and height cut to whole numbers, "124x124".
    static QString sizeText(const Seal &seal);

private:
    QWidget *makeRow(const Seal &seal);
    void choose(int row);

    QList<Seal> m_seals;
    std::function<void(const Seal &)> m_onSealSelected;
    QListWidget *m_list;
};
