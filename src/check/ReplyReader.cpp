#include "check/ReplyReader.h"

#include <cstring>

namespace {

constexpr qsizetype TerminatorSize = 5; // CR LF "." CR LF

// Reading a mailbox is mostly this search. Line ends are found with memchr, which the C library
// runs over many bytes at once; a general substring search looks at every byte, and "\r\n"
// gives it no long skips.
qsizetype findTerminator(const QByteArray &buffer, qsizetype from)
{
    const char *const begin = buffer.constData();
    const char *const end = begin + buffer.size();
    // The terminator's first LF is its second byte.
    const char *p = begin + from + 1;
    while (p < end) {
        p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!p || end - p < 4)
            return -1;
        if (p[1] == '.' && p[2] == '\r' && p[3] == '\n' && p[-1] == '\r')
            return p - 1 - begin;
        ++p;
    }
    return -1;
}

// A terminator may straddle two arrivals: this many bytes before the end are searched again.
constexpr qsizetype Overlap = 4;

} // namespace

void ReplyReader::append(QByteArray data)
{
    if (m_buffer.isEmpty())
        m_buffer = std::move(data); // taken over, not copied
    else
        m_buffer.append(data);
}

void ReplyReader::clear()
{
    m_buffer.clear();
    m_kept.clear();
    m_start = 0;
    m_scanned = 0;
    m_end = -1;
    m_passed = 0;
    m_cut = false;
}

ReplyReader::Status ReplyReader::next(Form form)
{
    m_multiLine = form == Form::MultiLine;
    return m_multiLine ? nextMultiLine() : nextLine();
}

ReplyReader::Status ReplyReader::nextLine()
{
    const qsizetype lineEnd = m_buffer.indexOf('\n', qMax(m_start, m_scanned));
    if (lineEnd < 0) {
        m_scanned = m_buffer.size();
        return m_buffer.size() - m_start > m_limits.line ? Status::TooLong : Status::Waiting;
    }
    m_end = lineEnd + 1;
    return m_end - m_start > m_limits.line ? Status::TooLong : Status::Complete;
}

ReplyReader::Status ReplyReader::nextMultiLine()
{
    const bool cutting = !m_kept.isEmpty();
    if (!cutting && m_start < m_buffer.size() && m_buffer.at(m_start) == '-') {
        // A refusal is one line: wait for its end, or its tail would open the next reply.
        if (nextLine() == Status::Complete)
            return Status::Refused;
        return m_buffer.size() - m_start > m_limits.line ? Status::TooLong : Status::Waiting;
    }

    const qsizetype from = qMax(m_start, m_scanned - Overlap);
    const qsizetype found = findTerminator(m_buffer, from);
    if (found >= 0) {
        m_end = found + TerminatorSize;
        return Status::Complete;
    }
    m_scanned = m_buffer.size();

    const qsizetype held = m_buffer.size() - m_start;
    if (!cutting && held <= m_limits.kept)
        return held > m_limits.reply ? Status::TooLong : Status::Waiting;

    // Past what is kept, only the last few bytes are held, to find a terminator that comes later.
    if (!cutting)
        m_kept = m_buffer.mid(m_start, m_limits.kept);
    const qsizetype tail = qMin(held, Overlap);
    m_passed += qMax<qsizetype>(0, held - tail - (cutting ? 0 : m_limits.kept));
    m_buffer = m_buffer.right(tail);
    m_start = 0;
    m_scanned = tail;
    return m_kept.size() + m_passed > m_limits.reply ? Status::TooLong : Status::Waiting;
}

QByteArray ReplyReader::take()
{
    QByteArray reply;
    m_cut = !m_kept.isEmpty() || (m_multiLine && m_end - m_start > m_limits.kept);
    if (!m_kept.isEmpty()) {
        reply = std::move(m_kept);
        m_kept = QByteArray();
    } else if (m_cut) {
        reply = m_buffer.mid(m_start, m_limits.kept); // came whole, but is kept only in part
    } else if (m_start == 0 && m_end == m_buffer.size()) {
        reply = std::move(m_buffer); // the whole arrival is the reply: handed over, not copied
        m_buffer = QByteArray();
        m_end = 0;
    } else {
        reply = m_buffer.mid(m_start, m_end - m_start);
    }
    m_start = m_end;
    m_scanned = m_start;
    m_end = -1;
    m_passed = 0;
    compact();
    return reply;
}

void ReplyReader::compact()
{
    if (m_start >= m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
        m_scanned = 0;
    } else if (m_start > m_buffer.size() / 2) {
        // The replies handed over are dropped once they are most of the buffer, so moving the rest
        // costs no more than the bytes it keeps.
        m_buffer.remove(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
    }
}
