// The server text as typed or stored (settings file, account history) read into the way the check
// connects.
//
// Input: one byte for the text form (see fuzz::asText), then the text.
#include "FuzzSupport.h"

#include "platform/ServerAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    const quint8 form = input.byte();
    const QString text = fuzz::asText(input.rest(), form);
    const ServerAddress address = ServerAddress::parse(text);
    (void)address.hostPort();
    // Every address has a port to go to: a port 0 that was written is not taken.
    FUZZ_EXPECT(address.port != 0);
    return 0;
}
