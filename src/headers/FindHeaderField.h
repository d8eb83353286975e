// Reading one field out of a message's retrieved text: the rest of the line after the
// first place where the field's name appears, wherever that is.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Where a field's value stands inside its block; an empty value has length 0.
struct HeaderFieldSpan {
    qsizetype start = 0;
    qsizetype length = 0;

    bool isEmpty() const { return length == 0; }
    QByteArrayView in(QByteArrayView block) const { return block.sliced(start, length); }
};

// The name is matched exactly (with case) anywhere in the block, the first match wins.
// Blank characters (codes below 33, line ends included) after the name are skipped, the
// value runs to the next LF and loses its trailing blanks. Nothing but blanks after the
// name gives an empty value; a value without an LF after it runs to the end of the block.
HeaderFieldSpan findHeaderFieldSpan(QByteArrayView name, QByteArrayView block);

QByteArray FindHeaderField(QByteArrayView name, QByteArrayView block);
