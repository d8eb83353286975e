// The "truncated" rule on any text: the size read from characters 4 to 15 of a TOP reply, else
// the size the server listed, else the number of body lines.
//
// Input: one byte for what else is known (bit 0: the reply was cut; bits 1-2: no listed size, a
// listed size of 0, or one read from the next four bytes), then the text.
#include "FuzzSupport.h"

#include "headers/ReportedSize.h"

#include <algorithm>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    const quint8 known = input.byte();
    MessageExtent extent;
    extent.cut = known & 1;
    switch ((known >> 1) % 3) {
    case 0:
        break;
    case 1:
        extent.listedSize = 0;
        break;
    default:
        extent.listedSize = 0;
        for (int i = 0; i < 4; ++i)
            extent.listedSize = extent.listedSize << 8 | input.byte();
    }
    const QByteArrayView text = input.rest();

    const qint32 reported = reportedSize(text);
    const bool truncated = isMessageTruncated(text, extent);
    const qint64 listed = std::min<qint64>(extent.listedSize, std::numeric_limits<qint32>::max());
    if (extent.cut)
        FUZZ_EXPECT(truncated);
    else if (reported != 0)
        FUZZ_EXPECT(truncated == (text.size() < qint64(reported) - 50));
    else if (listed > 0)
        FUZZ_EXPECT(truncated == (text.size() < listed - 50));
    else
        FUZZ_EXPECT(truncated == (extent.listedSize < 0 && bodyLineCount(text) >= 300));
    return 0;
}
