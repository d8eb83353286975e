// Replies arriving in pieces: the reader, which searches only new bytes and passes over what it
// does not keep, must judge every piece as the rule written plainly over the whole stream would.
//
// Input: chunk sizes (see fuzz::Chunker), one byte whose bits give the form of each reply in turn
// (set: multi-line), then the server's bytes.
#include "FuzzSupport.h"

#include "check/ReplyReader.h"

namespace {

// Small enough that an input can outgrow every bound.
constexpr ReplyReader::Limits Bounds { 64, 512, 128 };

using Status = ReplyReader::Status;

struct Judged {
    Status status;
    qsizetype end = -1; // where the reply ends in the stream, once it is complete
    bool eitherWay = false; // within a few bytes of the bound: waiting or too long are both right
};

Judged judgeLine(const QByteArray &stream, qsizetype start)
{
    const qsizetype lineEnd = stream.indexOf('\n', start);
    if (lineEnd < 0)
        return { stream.size() - start > Bounds.line ? Status::TooLong : Status::Waiting };
    if (lineEnd + 1 - start > Bounds.line)
        return { Status::TooLong };
    return { Status::Complete, lineEnd + 1 };
}

Judged judgeMultiLine(const QByteArray &stream, qsizetype start)
{
    if (start < stream.size() && stream.at(start) == '-') {
        const Judged line = judgeLine(stream, start);
        return line.status == Status::Complete ? Judged { Status::Refused, line.end } : line;
    }
    const qsizetype terminator = stream.indexOf("\r\n.\r\n", start);
    if (terminator >= 0)
        return { Status::Complete, terminator + 5 };
    // Past the kept part only a short tail is held, so the bound is judged within its length.
    const qsizetype held = stream.size() - start;
    if (held <= Bounds.reply)
        return { Status::Waiting };
    if (held > Bounds.kept && held - 4 <= Bounds.reply)
        return { Status::Waiting, -1, true };
    return { Status::TooLong };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    fuzz::Chunker chunks(input);
    const quint8 forms = input.byte();

    ReplyReader reader(Bounds);
    QByteArray stream;
    qsizetype start = 0;
    int reply = 0;
    auto form = [&] { return (forms >> (reply % 8)) & 1 ? ReplyReader::Form::MultiLine : ReplyReader::Form::Line; };
    while (!chunks.atEnd()) {
        const QByteArray piece = chunks.next();
        stream += piece;
        reader.append(piece);
        for (;;) {
            const ReplyReader::Form current = form();
            const Status status = reader.next(current);
            const Judged judged
                = current == ReplyReader::Form::Line ? judgeLine(stream, start) : judgeMultiLine(stream, start);
            FUZZ_EXPECT(status == judged.status || (judged.eitherWay && status == Status::TooLong));
            if (status == Status::TooLong)
                return 0; // the connection is beyond use
            if (status == Status::Waiting)
                break;
            const QByteArray whole = stream.mid(start, judged.end - start);
            const QByteArray taken = reader.take();
            const bool kept = current == ReplyReader::Form::Line || status == Status::Refused;
            FUZZ_EXPECT(taken == (kept ? whole : whole.first(qMin(whole.size(), Bounds.kept))));
            FUZZ_EXPECT(reader.wasCut() == (!kept && whole.size() > Bounds.kept));
            start = judged.end;
            ++reply;
            FUZZ_EXPECT(reader.pending() == stream.size() - start);
        }
    }
    return 0;
}
