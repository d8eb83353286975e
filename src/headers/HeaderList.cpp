// Rows keep their text by slot, so sorting only moves small row numbers around. A new row
// finds its place by binary search, which keeps filling a sorted list of thousands cheap.
#include "headers/HeaderList.h"

#include "common/DisplayText.h"
#include "common/SignForm.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr QLatin1String NotAvailable("Not Available");

QLatin1String latin1(QByteArrayView bytes)
{
    return QLatin1String(bytes.data(), bytes.size());
}

} // namespace

HeaderList::HeaderList(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void HeaderList::add(qint32 number, QByteArray block, MessageExtent extent)
{
    // A reply buffer hands over its spare room too, or may only lend its bytes (raw data):
    // the list keeps a copy of just the text then.
    if (block.capacity() < block.size() || block.capacity() - block.size() > block.size() / 16)
        block = QByteArray(block.constData(), block.size());

    StoredText text;
    text.fields = MessageFields::read(block);
    const QByteArrayView sender = text.fields.sender.in(block);
    text.fromStart = m_fromTexts.size();
    m_fromTexts.append(sender.isEmpty() ? QByteArrayView(NotAvailable.data(), NotAvailable.size()) : sender);
    text.fromLength = m_fromTexts.size() - text.fromStart;
    text.block = std::move(block);
    text.extent = extent;
    text.number = number;
    m_messageTexts.push_back(std::move(text));

    const auto slot = qint32(m_messageTexts.size() - 1);
    auto place = m_rowSlots.end();
    if (m_sorted) {
        place = std::upper_bound(m_rowSlots.begin(), m_rowSlots.end(), slot,
            [this](qint32 a, qint32 b) { return comesBefore(a, b); });
    }
    const auto row = int(place - m_rowSlots.begin());
    beginInsertRows(QModelIndex(), row, row);
    m_rowSlots.insert(place, slot);
    endInsertRows();
}

void HeaderList::clear()
{
    beginResetModel();
    m_messageTexts = {};
    m_rowSlots = {};
    m_fromTexts = {};
    endResetModel();
}

HeaderList::Row HeaderList::row(int row) const
{
    const StoredText &text = storedAt(row);
    return { text.number, fromText(row), cellView(text, SubjectColumn), cellView(text, DateColumn),
        key(row) };
}

QString HeaderList::fromText(int row) const
{
    return fromView(storedAt(row));
}

QString HeaderList::key(int row) const
{
    const StoredText &text = storedAt(row);
    const QByteArrayView sender = text.fields.sender.in(text.block);
    return signForm(text.number) + (sender.isEmpty() ? u"na"_s : QString(latin1(sender)));
}

QByteArray HeaderList::block(int row) const
{
    return storedAt(row).block;
}

MessageExtent HeaderList::extent(int row) const
{
    return storedAt(row).extent;
}

void HeaderList::startSorting()
{
    m_sorted = true;
    std::vector<qint32> sorted = m_rowSlots;
    std::stable_sort(sorted.begin(), sorted.end(), [this](qint32 a, qint32 b) { return comesBefore(a, b); });
    reorder(std::move(sorted));
}

void HeaderList::reverseSortOrder()
{
    if (!m_sorted)
        return;
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    std::vector<qint32> reversed(m_rowSlots.rbegin(), m_rowSlots.rend());
    reorder(std::move(reversed));
}

int HeaderList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rowSlots.size());
}

int HeaderList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HeaderList::data(const QModelIndex &index, int role) const
{
    // Views ask for the invalid index too (e.g. for the header's size): no row, no text.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    // A view asks at every paint and measures what it gets: a cell of megabytes would keep it busy.
    return DisplayText::bounded(cellView(storedAt(index.row()), index.column()));
}

QVariant HeaderList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case FromColumn:
        return u"From"_s;
    case SubjectColumn:
        return u"Subject"_s;
    case DateColumn:
        return u"Date/Time"_s;
    default:
        return {};
    }
}

QLatin1String HeaderList::fromView(const StoredText &text) const
{
    return QLatin1String(m_fromTexts.constData() + text.fromStart, text.fromLength);
}

QLatin1String HeaderList::cellView(const StoredText &text, int column) const
{
    switch (column) {
    case FromColumn:
        return fromView(text);
    case SubjectColumn:
        return latin1(text.fields.subject.in(text.block));
    case DateColumn:
        return latin1(text.fields.date.in(text.block));
    default:
        return {};
    }
}

bool HeaderList::comesBefore(qint32 slotA, qint32 slotB) const
{
    // Senders compare without regard to case, as a list control sorts its items.
    const int order = fromView(m_messageTexts[size_t(slotA)])
                          .compare(fromView(m_messageTexts[size_t(slotB)]), Qt::CaseInsensitive);
    return m_sortOrder == Qt::AscendingOrder ? order < 0 : order > 0;
}

void HeaderList::reorder(std::vector<qint32> rowSlots)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Chosen and selected rows follow their message to its new place.
    const QModelIndexList before = persistentIndexList();
    std::vector<qint32> slotsBefore;
    slotsBefore.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        slotsBefore.push_back(m_rowSlots[size_t(index.row())]);

    m_rowSlots = std::move(rowSlots);
    std::vector<int> rowOfSlot(m_messageTexts.size());
    for (size_t row = 0; row < m_rowSlots.size(); ++row)
        rowOfSlot[size_t(m_rowSlots[row])] = int(row);

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(rowOfSlot[size_t(slotsBefore[size_t(i)])], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
