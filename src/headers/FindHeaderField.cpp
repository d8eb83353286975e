// Field values are taken by position only: no line starts, no folding, no decoding.
#include "headers/FindHeaderField.h"

namespace {

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) < 33;
}

} // namespace

HeaderFieldSpan findHeaderFieldSpan(QByteArrayView name, QByteArrayView block)
{
    const qsizetype size = block.size();
    const qsizetype found = block.indexOf(name);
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
