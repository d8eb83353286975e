// The finger window's address split and the header window's author address extraction on any
// sender text, as mail senders write them.
//
// Input: one byte for the text form (see fuzz::asText), then the text.
#include "FuzzSupport.h"

#include "finger/AuthorAddress.h"
#include "finger/FingerAddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    const quint8 form = input.byte();
    const QString text = fuzz::asText(input.rest(), form);

    // The address is a piece of the sender text.
    const QString author = ExtractAuthorAddress(text);
    FUZZ_EXPECT(text.contains(author));
    const bool fingerable = isFingerableAddress(author);
    FUZZ_EXPECT(!fingerable || author.lastIndexOf(QLatin1Char('@')) >= 3);

    // The split gives back the trimmed address around its first "@".
    for (const QString &address : { text, author }) {
        const std::optional<FingerTarget> target = splitFingerAddress(address);
        if (!target)
            continue;
        FUZZ_EXPECT(target->user + QLatin1Char('@') + target->host == trimBlanks(address));
        FUZZ_EXPECT(!target->user.contains(QLatin1Char('@')));
        FUZZ_EXPECT(target->host.contains(QLatin1Char('.')));
    }
    return 0;
}
