// The check's reply handling and header retrieval against a server that sends anything, in pieces
// of any size: the dialogue over a fake socket, the rows bound to a header list as in the program.
//
// Input: chunk sizes (see fuzz::Chunker), one byte of how the connection ends, then the server's
// bytes. When a check ends while bytes are left, the next check starts (at most three).
#include "FuzzSupport.h"

#include "check/HeaderListBinding.h"
#include "check/MailCheck.h"
#include "headers/HeaderList.h"
#include "support/FakeSocketControl.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::makeApplication();
    return 0;
}

namespace {

// Small enough that an input can outgrow it.
constexpr qsizetype MaxReply = 4096;

void settle(FakeSocketControl &socket, int &handshakes)
{
    QCoreApplication::sendPostedEvents();
    // A check that asked for STLS gets its handshake, as a server offering it would give.
    while (handshakes < socket.startTlsCalls) {
        ++handshakes;
        socket.handshake();
        QCoreApplication::sendPostedEvents();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    fuzz::Chunker chunks(input);
    const quint8 ending = input.byte();

    FakeSocketControl socket;
    MailCheck check(socket, [] { return MailCheck::Account { QStringLiteral("pop.example.org"), QStringLiteral("bob"), "pw" }; });
    check.setMaxReplySize(MaxReply);
    HeaderList rows;
    bindHeaderList(check, rows);
    int started = 0;
    int ended = 0;
    QObject::connect(&check, &MailCheck::checkEnded, [&ended] { ++ended; });
    int handshakes = 0;

    for (int checks = 0; checks < 3; ++checks) {
        if (socket.State() != SocketControl::sckClosed)
            socket.Close(); // the server has gone away since the last check
        check.StartCheck();
        if (!check.isIdle())
            ++started;
        socket.accept();
        settle(socket, handshakes);
        while (!chunks.atEnd() && !check.isIdle()) {
            socket.feed(chunks.next());
            settle(socket, handshakes);
        }
        if (chunks.atEnd())
            break;
    }

    if (!check.isIdle()) {
        switch (ending % 5) {
        case 0:
            break;
        case 1:
            socket.peerClose();
            break;
        case 2:
            socket.fail(10054, QStringLiteral("The connection is reset by remote side"));
            break;
        case 3:
            for (int tick = 0; tick < 70 && !check.isIdle(); ++tick)
                check.timeoutTick();
            break;
        case 4:
            check.cancelClicked();
            break;
        }
        settle(socket, handshakes);
    }

    // Every check that started ended exactly once, or is still running.
    FUZZ_EXPECT(ended == started - (check.isIdle() ? 0 : 1));
    // A row stands for a TOP reply that was asked for.
    qsizetype asked = 0;
    for (const QByteArray &command : std::as_const(socket.sent))
        asked += command.count("TOP ");
    FUZZ_EXPECT(rows.rowCount() <= asked);
    for (int row = 0; row < rows.rowCount(); ++row)
        (void)rows.data(rows.index(row, HeaderList::SubjectColumn));
    check.shutDown();
    FUZZ_EXPECT(check.isIdle());
    return 0;
}
