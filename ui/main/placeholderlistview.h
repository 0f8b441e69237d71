#pragma once

#include <QListView>

// A list view that says what to do while its model has no rows.
class PlaceholderListView : public QListView {
    Q_OBJECT
public:
    explicit PlaceholderListView(const QString &placeholder, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_placeholder;
};
