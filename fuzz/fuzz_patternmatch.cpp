// The wildcard pattern match on any text and pattern. For patterns without "[" sets, the greedy walk
// must agree with a plain table of every prefix pair.
//
// Input: one byte for the text form (see fuzz::asText), one for the pattern's share of the
// rest, then pattern and text.
#include "FuzzSupport.h"

#include "common/PatternMatch.h"

#include <vector>

namespace {

bool isSimple(QStringView pattern)
{
    for (const QChar c : pattern)
        if (c == u'[')
            return false;
    return true;
}

// matches[i][j]: the first i characters of the text match the first j of the pattern.
bool tableMatch(QStringView text, QStringView pattern)
{
    const auto n = size_t(text.size());
    const auto m = size_t(pattern.size());
    std::vector<std::vector<char>> matches(n + 1, std::vector<char>(m + 1, 0));
    matches[0][0] = 1;
    for (size_t j = 1; j <= m; ++j)
        matches[0][j] = pattern[j - 1] == u'*' && matches[0][j - 1];
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            const QChar p = pattern[j - 1];
            if (p == u'*')
                matches[i][j] = matches[i - 1][j] || matches[i][j - 1];
            else if (p == u'#')
                matches[i][j] = text[i - 1] >= u'0' && text[i - 1] <= u'9' && matches[i - 1][j - 1];
            else
                matches[i][j] = (p == u'?' || p == text[i - 1]) && matches[i - 1][j - 1];
        }
    }
    return matches[n][m];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    const quint8 form = input.byte();
    const quint8 share = input.byte();
    const QByteArrayView rest = input.rest();
    const qsizetype patternBytes = rest.size() * share / 256;
    const QString pattern = fuzz::asText(rest.first(patternBytes), form);
    const QString text = fuzz::asText(rest.sliced(patternBytes), form);

    const bool matched = patternMatch(text, pattern);
    if (isSimple(pattern) && text.size() * pattern.size() < 1'000'000)
        FUZZ_EXPECT(matched == tableMatch(text, pattern));
    return 0;
}
