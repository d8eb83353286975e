// The rows of the header list: sender, subject and date of every message of the last check,
// each with the message's retrieved text. Sorting, when on, is always by the "From" text.
#pragma once

#include "headers/MessageFields.h"
#include "headers/ReportedSize.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>

#include <vector>

class HeaderList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FromColumn, SubjectColumn, DateColumn, ColumnCount };

    // One row as the list shows it.
    struct Row {
        qint32 number = 0;
        QString from; // the sender, or "Not Available"
        QString subject;
        QString date;
        QString key; // the number in sign-position form followed by the sender or "na"
    };

    explicit HeaderList(QObject *parent = nullptr);

    // Adds the row of one message; while sorting is on it takes its place in the order.
    void add(qint32 number, QByteArray block, MessageExtent extent = {});
    // Removes every row and every stored text. Sorting stays as it was.
    void clear();

    // The whole texts of a row; the view's cells (data()) show each up to a bound.
    Row row(int row) const;
    QString fromText(int row) const;
    QString key(int row) const;
    QByteArray block(int row) const;
    MessageExtent extent(int row) const;

    bool isSorted() const { return m_sorted; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Sorts by the "From" text in the current order and keeps the rows so from now on.
    void startSorting();
    // Ascending becomes descending and back; nothing while sorting is off.
    void reverseSortOrder();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct StoredText {
        QByteArray block;
        qint32 number = 0;
        MessageFields fields; // places inside block
        qsizetype fromStart = 0; // the "From" text in m_fromTexts
        qsizetype fromLength = 0;
        MessageExtent extent;
    };

    QLatin1String fromView(const StoredText &text) const;
    QLatin1String cellView(const StoredText &text, int column) const;
    const StoredText &storedAt(int row) const { return m_messageTexts[size_t(m_rowSlots[size_t(row)])]; }
    bool comesBefore(qint32 slotA, qint32 slotB) const;
    void reorder(std::vector<qint32> rowSlots);

    std::vector<StoredText> m_messageTexts; // in the order of add: slot n is element n - 1
    std::vector<qint32> m_rowSlots; // for each shown row, its element of m_messageTexts
    // The "From" texts side by side: sorting compares them without touching every block.
    QByteArray m_fromTexts;
    bool m_sorted = false;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
