// What every fuzz target shares: a Qt application made once, a way to read the input as a few
// steering bytes and a rest, the input as text in each of the forms outside text reaches us, and a
// check that reports a broken expectation as a crash, which libFuzzer keeps as a finding.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Posted events and timers need an application; libFuzzer's own arguments are not Qt's business.
inline void makeApplication()
{
    static int argc = 1;
    static char name[] = "vantro-fuzz";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
}

[[noreturn]] inline void broken(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: expectation broken: %s\n", file, line, what);
    std::abort();
}

// The input read front to back: steering bytes first, then the rest as data.
class Input {
public:
    Input(const uint8_t *data, size_t size)
        : m_bytes(reinterpret_cast<const char *>(data), qsizetype(size))
    {
    }

    // One steering byte, 0 when the input is used up.
    quint8 byte()
    {
        if (m_pos >= m_bytes.size())
            return 0;
        return quint8(m_bytes.at(m_pos++));
    }
    // Up to n bytes.
    QByteArrayView take(qsizetype n)
    {
        const qsizetype count = qBound<qsizetype>(0, n, m_bytes.size() - m_pos);
        const QByteArrayView part = m_bytes.sliced(m_pos, count);
        m_pos += count;
        return part;
    }
    QByteArrayView rest() { return take(m_bytes.size() - m_pos); }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

// Bytes as text the way each source gives it: Latin-1 (POP3 replies, headers, finger replies),
// UTF-8 (settings files, typed text), or any UTF-16, unpaired surrogates included.
inline QString asText(QByteArrayView bytes, quint8 form)
{
    switch (form % 3) {
    case 0:
        return QString::fromLatin1(bytes);
    case 1:
        return QString::fromUtf8(bytes);
    default: {
        QString text(bytes.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(char16_t(quint8(bytes[2 * i]) | quint8(bytes[2 * i + 1]) << 8));
        return text;
    }
    }
}

// The data cut into the pieces a socket might deliver: sizes are given by steering bytes and used
// in turn; a size of 0 takes up to and including the next LF, as a server writing lines would.
class Chunker {
public:
    // Reads a count (0-7) and that many sizes from the input.
    explicit Chunker(Input &input)
        : m_input(input)
    {
        const int count = input.byte() % 8;
        for (int i = 0; i < count; ++i)
            m_sizes[m_count++] = input.byte();
    }

    bool atEnd() const { return m_input.atEnd(); }
    QByteArray next()
    {
        const quint8 size = m_count == 0 ? 0 : m_sizes[m_turn++ % m_count];
        if (size != 0)
            return m_input.take(size).toByteArray();
        QByteArray line;
        while (!m_input.atEnd()) {
            const QByteArrayView c = m_input.take(1);
            line += c;
            if (c.front() == '\n')
                break;
        }
        return line;
    }

private:
    Input &m_input;
    quint8 m_sizes[8] = {};
    int m_count = 0;
    int m_turn = 0;
};

} // namespace fuzz

#define FUZZ_EXPECT(condition)                                                                                   \
    do {                                                                                                         \
        if (!(condition))                                                                                        \
            ::fuzz::broken(#condition, __FILE__, __LINE__);                                                      \
    } while (false)
