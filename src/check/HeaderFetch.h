// The TOP commands of one retrieval: every message in number order, each either asked for or
// taken from the last check, with several commands in flight when the server pipelines. Rows
// come out in the same order, whichever way each message was had. Only the messages in flight
// are held, so a count of billions costs nothing until their replies come.
#pragma once

#include <QByteArray>
#include <QHash>

#include <deque>
#include <optional>

class HeaderFetch {
public:
    struct Row {
        int number = 0;
        QByteArray block;
        bool reused = false;
        bool cut = false; // only the first part of a very large reply was kept
    };

    // Messages 1 to count; reused holds the blocks of those not to be asked for again. At most
    // window commands are outstanding, and no more than outstandingBytes of expected replies
    // where the sizes are known (one command is always allowed).
    void plan(int count, QHash<int, QByteArray> reused, QHash<int, qint64> sizes, int window,
        qint64 outstandingBytes);

    // The commands that may go out now ("TOP n 300" each with its line end), in order.
    QByteArray commands();
    // The awaited reply has arrived: its block, or none for a refusal (the message is skipped).
    void received(std::optional<QByteArray> block, bool cut = false);
    // The next row in number order, when it is there: reused ones at once, asked ones once their
    // reply has come.
    std::optional<Row> nextRow();
    bool hasRow() const { return !m_queue.empty() && m_queue.front().arrived; }
    bool finished() const { return m_queue.empty() && m_nextNumber > qint64(m_count); }
    int outstanding() const { return m_outstanding; }

    // "TOP <n> 300" with its line end: 300 body lines are asked for every message.
    static QByteArray topCommand(int number);

private:
    struct Item {
        int number = 0;
        bool ask = false;
        bool arrived = false; // asked: its reply came
        bool refused = false;
        bool cut = false;
        QByteArray block;
        qint64 expected = 0; // bytes its reply is expected to take, 0 when unknown
    };
    std::deque<Item> m_queue; // from the next row to hand over up to the last one taken in
    int m_count = 0;
    qint64 m_nextNumber = 1; // the next message to take in
    QHash<int, QByteArray> m_reused;
    QHash<int, qint64> m_sizes;
    int m_outstanding = 0;
    qint64 m_outstandingBytes = 0;
    int m_window = 1;
    qint64 m_byteWindow = 0;
};
