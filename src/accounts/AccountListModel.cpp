/*
 * Keeps two parallel lists, a text and a whole number per row, and reports each change through
 * Qt's model signals so attached views stay in step. setTexts resets the model and zeroes every
 * value, append and removeAt touch one row, and setValue signals only the Qt::UserRole change.
 */
#include "accounts/AccountListModel.h"

int AccountListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows, so any valid parent has none.
    return parent.isValid() ? 0 : int(m_texts.size());
}

QVariant AccountListModel::data(const QModelIndex &index, int role) const
{
    // A combo box asks for the text of "no item" with an invalid index.
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_texts.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_texts.at(index.row());
    case Qt::UserRole:
        return m_values.at(index.row());
    default:
        return {};
    }
}

void AccountListModel::setTexts(const QStringList &texts)
{
    beginResetModel();
    m_texts = texts;
    // Each mutator keeps m_values the same length as m_texts, so a row index valid for one is
    // valid for the other.
    m_values = QList<qint32>(texts.size(), 0);
    endResetModel();
}

void AccountListModel::append(const QString &text)
{
    const int row = int(m_texts.size());
    beginInsertRows(QModelIndex(), row, row);
    m_texts.append(text);
    m_values.append(0);
    endInsertRows();
}

void AccountListModel::removeAt(qsizetype row)
{
    if (row < 0 || row >= m_texts.size())
        return;
    beginRemoveRows(QModelIndex(), int(row), int(row));
    m_texts.removeAt(row);
    m_values.removeAt(row);
    endRemoveRows();
}

void AccountListModel::setValue(qsizetype row, qint32 value)
{
    // An out-of-range row or an unchanged value emits nothing.
    if (row < 0 || row >= m_texts.size() || m_values.at(row) == value)
        return;
    m_values[row] = value;
    const QModelIndex changed = index(int(row));
    emit dataChanged(changed, changed, { Qt::UserRole });
}
