// Field values are taken by position only: no line starts, no folding, no decoding.
#include "headers/FindHeaderField.h"

#include <cstring>

namespace {

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) < 33;
}

// The names start with a capital letter, which is rare in a block: memchr finds the candidates
// many bytes at a time, where a general search would hash every byte.
qsizetype find(QByteArrayView block, QByteArrayView name)
{
    if (name.isEmpty() || name.size() > block.size())
        return name.isEmpty() ? 0 : -1;
    const char *const begin = block.data();
    const char *const last = begin + (block.size() - name.size());
    for (const char *p = begin; p <= last; ++p) {
        p = static_cast<const char *>(std::memchr(p, name.front(), size_t(last - p + 1)));
        if (!p)
            return -1;
        if (std::memcmp(p + 1, name.data() + 1, size_t(name.size() - 1)) == 0)
            return p - begin;
    }
    return -1;
}

} // namespace

HeaderFieldSpan findHeaderFieldSpan(QByteArrayView name, QByteArrayView block)
{
    const qsizetype size = block.size();
    const qsizetype found = find(block, name);
    // The search only considers starts before the last character of the block.
    if (found < 0 || found > size - 2)
        return {};

    qsizetype first = found + name.size();
    while (first < size && isBlank(block.at(first)))
        ++first;
    if (first >= size)
        return {};

    qsizetype lineEnd = block.indexOf('\n', first + 1);
    if (lineEnd < 0)
        lineEnd = size;
    qsizetype last = lineEnd - 1;
    while (last > first && isBlank(block.at(last)))
        --last;
    // A value of one character is itself: `first` holds a non-blank character.
    return { first, last - first + 1 };
}

QByteArray FindHeaderField(QByteArrayView name, QByteArrayView block)
{
    return findHeaderFieldSpan(name, block).in(block).toByteArray();
}
