// One list of the account history as an item model for a combo box: a text per row and a
// whole number as the row's item data (Qt::UserRole).
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

class AccountListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    qsizetype size() const { return m_texts.size(); }
    const QStringList &texts() const { return m_texts; }
    // An empty text and 0 beyond the end.
    QString textAt(qsizetype row) const { return m_texts.value(row); }
    qint32 valueAt(qsizetype row) const { return m_values.value(row); }

    void setTexts(const QStringList &texts); // every value 0
    void append(const QString &text); // value 0
    void removeAt(qsizetype row);
    void setValue(qsizetype row, qint32 value);

private:
    QStringList m_texts;
    QList<qint32> m_values;
};
