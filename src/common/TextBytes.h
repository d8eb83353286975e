// How a typed text becomes the bytes sent and stored: one byte per character (Latin-1) while every
// character has one, the whole text as UTF-8 once one goes beyond Latin-1. User names and
// passwords follow the same rule, so what works in one works in the other.
#pragma once

#include <QByteArray>
#include <QString>

inline QByteArray textBytes(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return text.toUtf8();
    }
    return text.toLatin1();
}
