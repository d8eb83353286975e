// What the server sends, cut into whole replies: a status line up to its line end, or a
// multi-line reply up to the line holding only ".". Bytes past one reply stay for the next, so
// replies that arrive in pieces, or several in one piece, are each judged once and whole.
#pragma once

#include <QByteArray>

class ReplyReader {
public:
    enum class Form {
        Line, // one status line
        MultiLine, // a status line, lines, and a line holding only "."; or a refusal ("-") line
    };
    enum class Status {
        Waiting, // more bytes are needed
        Complete, // take() gives the reply
        Refused, // a multi-line reply that is a refusal: take() gives its one line
        TooLong, // a line or a reply outgrew its bound; the connection is beyond use
    };

    struct Limits {
        qsizetype line = 64 * 1024; // a status line, which is short in every real server
        qsizetype reply = 16 * 1024 * 1024; // all of one multi-line reply
        qsizetype kept = 1024 * 1024; // what is kept of one multi-line reply; the rest is passed over
    };

    ReplyReader() = default;
    explicit ReplyReader(Limits limits)
        : m_limits(limits)
    {
    }

    void append(QByteArray data);
    // Where new bytes may be appended directly (and nothing else done to it): saves a copy of
    // every byte received.
    QByteArray &input() { return m_buffer; }
    // Looks for the next reply of the given form in what has arrived. Bytes already looked at
    // are not searched again.
    Status next(Form form);
    // After Complete or Refused: the reply as received, line ends and byte-stuffing kept (of a
    // multi-line reply only its first Limits::kept bytes). Afterwards the reader looks for the
    // following reply.
    QByteArray take();
    // The reply just taken was longer than Limits::kept and was cut.
    bool wasCut() const { return m_cut; }
    // Bytes received and not yet handed over.
    qsizetype pending() const { return m_buffer.size() - m_start + m_kept.size(); }
    const Limits &limits() const { return m_limits; }
    void clear();

private:
    Status nextLine();
    Status nextMultiLine();
    void compact();

    Limits m_limits;
    QByteArray m_buffer;
    qsizetype m_start = 0; // where the current reply begins in m_buffer
    qsizetype m_scanned = 0; // how far m_buffer has been searched for the current reply's end
    qsizetype m_end = -1; // end of the reply found by next(), -1 before
    qsizetype m_passed = 0; // bytes of the current reply passed over after the kept part
    QByteArray m_kept; // the kept part of a reply that outgrew Limits::kept
    bool m_cut = false;
    bool m_multiLine = false; // the form last looked for
};
