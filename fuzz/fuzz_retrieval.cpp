// One TOP reply arriving in pieces: the incremental end test (which searches only the new bytes
// and the few before them) must judge every piece exactly as a search of the whole buffer would.
//
// Input: chunk sizes (see fuzz::Chunker), then the reply.
#include "FuzzSupport.h"

#include "check/HeaderRetrieval.h"

namespace {

constexpr qsizetype MaxReply = 2048;

// The rule written plainly over everything received so far.
HeaderRetrieval::Progress judgeWhole(const QByteArray &buffer)
{
    if (buffer.startsWith('-')) {
        if (buffer.contains('\n'))
            return HeaderRetrieval::Progress::Refused;
        return buffer.size() > MaxReply ? HeaderRetrieval::Progress::TooLarge : HeaderRetrieval::Progress::Waiting;
    }
    if (buffer.contains("\r\n.\r\n"))
        return HeaderRetrieval::Progress::Complete;
    return buffer.size() > MaxReply ? HeaderRetrieval::Progress::TooLarge : HeaderRetrieval::Progress::Waiting;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    fuzz::Chunker chunks(input);
    HeaderRetrieval retrieval(MaxReply);
    QByteArray whole;
    while (!chunks.atEnd()) {
        const QByteArray piece = chunks.next();
        const HeaderRetrieval::Progress progress = retrieval.append(piece);
        whole += piece;
        FUZZ_EXPECT(progress == judgeWhole(whole));
        FUZZ_EXPECT(retrieval.ReplyBuffer() == whole);
        if (progress != HeaderRetrieval::Progress::Waiting)
            break;
    }
    return 0;
}
