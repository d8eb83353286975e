// The message count of any STAT reply.
#include "FuzzSupport.h"

#include "check/MailCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    const int count = MailCheck::statCount(reply);
    // A reply without a digit counts no message.
    bool digit = false;
    for (const char c : reply)
        digit = digit || (c >= '0' && c <= '9');
    FUZZ_EXPECT(digit || count == 0);
    return 0;
}
