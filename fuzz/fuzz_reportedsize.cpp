// The reported-size rule on any text: the size read from characters 4 to 15 of a TOP reply.
#include "FuzzSupport.h"

#include "headers/ReportedSize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint32 reported = reportedSize(text);
    const bool truncated = isMessageTruncated(text);
    // A size of 0 never truncates; a truncated text is shorter than its size less the allowance.
    FUZZ_EXPECT(!(reported == 0 && truncated));
    FUZZ_EXPECT(!truncated || text.size() < qint64(reported) - 50);
    return 0;
}
