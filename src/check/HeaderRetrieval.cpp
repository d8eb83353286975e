#include "check/HeaderRetrieval.h"

#include <QByteArrayMatcher>

void HeaderRetrieval::reset()
{
    m_buffer.clear();
    m_scanFrom = 0;
    m_progress = Progress::Waiting;
}

HeaderRetrieval::Progress HeaderRetrieval::append(const QByteArray &data)
{
    if (m_progress != Progress::Waiting)
        return m_progress;
    m_buffer.append(data);
    if (m_buffer.startsWith('-')) {
        // A refusal is one line: wait for its end, or its tail would open the next reply.
        if (m_buffer.contains('\n'))
            return m_progress = Progress::Refused;
        if (m_buffer.size() > m_maxReply)
            return m_progress = Progress::TooLarge;
        return m_progress;
    }

    // A prepared matcher skips ahead by the terminator's length; indexOf hashes every byte.
    static const QByteArrayMatcher terminator(QByteArrayLiteral("\r\n.\r\n"));
    // The terminator may straddle the previous arrival: look back only as far as it is long.
    const qsizetype from = qMax<qsizetype>(0, m_scanFrom - (terminator.pattern().size() - 1));
    if (terminator.indexIn(m_buffer, from) >= 0)
        return m_progress = Progress::Complete;
    m_scanFrom = m_buffer.size();
    if (m_buffer.size() > m_maxReply)
        return m_progress = Progress::TooLarge;
    return m_progress;
}

QByteArray HeaderRetrieval::topCommand(int number)
{
    return QByteArrayLiteral("TOP ") + QByteArray::number(number) + QByteArrayLiteral(" 300\r\n");
}
