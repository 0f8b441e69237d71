#pragma once

#include "store/records.h"

#include <QList>
#include <QListView>
#include <QStyledItemDelegate>

class SealedItemsModel;

// The viewer's row of cards, one per placed item (SealedItemsModel): the
// seal's thumbnail (a star when its seal or image is missing), the caption
// ("第3页", "3-5") and a red × in the top-right corner. A card is green
// when selected, yellow for a continuous item, plain otherwise.
//
// A click on a card selects its item (as a selection from the list); a
// click on its × emits deleteClicked(). GUI thread only.
class SealedItemCardsView : public QListView {
    Q_OBJECT
public:
    static constexpr QSize kCardSize{112, 56};

    explicit SealedItemCardsView(SealedItemsModel *items, QWidget *parent = nullptr);

    void setSeals(const QList<Seal> &seals);
    // The × of the card in `row`, in viewport pixels.
    QRect deleteButtonRect(int row) const;

signals:
    void deleteClicked(int64_t itemId);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    class Delegate;
    SealedItemsModel *m_items;
    Delegate *m_delegate;
};
