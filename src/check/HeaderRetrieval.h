// The reply to one TOP command as it arrives: kept whole, and judged complete or refused
// by looking only at the bytes that are new since the last arrival.
#pragma once

#include <QByteArray>

class HeaderRetrieval {
public:
    enum class Progress {
        Waiting,  // more bytes are needed
        Complete, // a line holding only "." followed a CR LF: the block is whole
        Refused,  // the reply begins with "-"; its one line has arrived
        TooLarge, // the reply outgrew the bound; the check gives up rather than the memory
    };

    // A generous bound for one reply: headers plus 300 body lines are far smaller in practice.
    static constexpr qsizetype defaultMaxReply = 16 * 1024 * 1024;

    explicit HeaderRetrieval(qsizetype maxReply = defaultMaxReply) : m_maxReply(maxReply) { }

    // Empties the buffer before the next command.
    void reset();
    Progress append(const QByteArray &data);
    // Everything received since the last reset, as received.
    const QByteArray &ReplyBuffer() const { return m_buffer; }

    // "TOP <n> 300" with its line end: 300 body lines are asked for every message.
    static QByteArray topCommand(int number);

private:
    QByteArray m_buffer;
    qsizetype m_scanFrom = 0;
    qsizetype m_maxReply;
    Progress m_progress = Progress::Waiting;
};
