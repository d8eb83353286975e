/*
 * Plans the TOP requests of a check. plan sets the message count, the blocks already held and the
 * sizes. commands sends requests while the count window and the byte budget allow, and queues
 * reused blocks as already arrived. received fills the oldest request still waiting for its reply.
 * nextRow hands out queued items from the front and skips refusals.
 */
#include "check/HeaderFetch.h"

#include <algorithm>

namespace {

// A TOP reply holds the headers and 300 lines at most: rarely more than this much of a large message.
constexpr qint64 LikelyTopReply = 64 * 1024;

} // namespace

QByteArray HeaderFetch::topCommand(int number)
{
    return QByteArrayLiteral("TOP ") + QByteArray::number(number) + QByteArrayLiteral(" 300\r\n");
}

void HeaderFetch::plan(
    int count, QHash<int, QByteArray> reused, QHash<int, qint64> sizes, int window, qint64 outstandingBytes)
{
    m_queue.clear();
    m_count = std::max(count, 0);
    m_nextNumber = 1;
    m_reused = std::move(reused);
    m_sizes = std::move(sizes);
    m_outstanding = 0;
    m_outstandingBytes = 0;
    m_window = std::max(window, 1);
    m_byteWindow = outstandingBytes;
}

QByteArray HeaderFetch::commands()
{
    QByteArray out;
    while (m_nextNumber <= qint64(m_count) && m_outstanding < m_window) {
        const int number = int(m_nextNumber);
        Item item;
        item.number = number;
        if (const auto found = m_reused.find(number); found != m_reused.end()) {
            item.block = std::move(found.value());
            m_reused.erase(found);
            item.arrived = true;
        } else {
            item.ask = true;
            // The budget counts each size capped at LikelyTopReply, so a 1 MB message counts 64
            // KiB and a 2 KiB one counts 2 KiB; an unknown size counts 0.
            item.expected = std::min(m_sizes.value(number, 0), LikelyTopReply);
            // The first outstanding request always goes out, even past the byte budget, so a large
            // message never stalls the fetch; the break leaves m_nextNumber unchanged, so that
            // number is tried again on the next call.
            if (m_outstanding > 0 && m_outstandingBytes + item.expected > m_byteWindow)
                break;
            out += topCommand(number);
            ++m_outstanding;
            m_outstandingBytes += item.expected;
        }
        m_queue.push_back(std::move(item));
        ++m_nextNumber;
    }
    return out;
}

void HeaderFetch::received(std::optional<QByteArray> block, bool cut)
{
    if (m_outstanding == 0)
        return; // a reply nothing asked for
    const auto item
        = std::find_if(m_queue.begin(), m_queue.end(), [](const Item &i) { return i.ask && !i.arrived; });
    if (item == m_queue.end())
        return;
    item->arrived = true;
    item->refused = !block;
    item->cut = cut;
    if (block)
        item->block = std::move(*block);
    --m_outstanding;
    m_outstandingBytes -= item->expected;
}

std::optional<HeaderFetch::Row> HeaderFetch::nextRow()
{
    while (hasRow()) {
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        if (item.refused)
            continue; // the message is skipped, the numbers handed over have a gap
        return Row { item.number, std::move(item.block), !item.ask, item.cut };
    }
    return std::nullopt;
}
