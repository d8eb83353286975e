// Passwords are bytes; a text field shows them as text. Every place that moves a password
// between a field and bytes uses these two, and they undo each other: the bytes a shown
// password gives are exactly the bytes it was shown from, so a restart sends the same bytes.
#pragma once

#include "common/TextBytes.h"

#include <QByteArray>
#include <QString>

// The user name's rule (textBytes).
inline QByteArray passwordFromText(const QString &text)
{
    return textBytes(text);
}

// UTF-8 when the bytes are exactly what passwordFromText makes of their UTF-8 reading (so
// that reading holds a character beyond Latin-1), otherwise one character per byte.
inline QString passwordToText(const QByteArray &password)
{
    const QString utf8 = QString::fromUtf8(password);
    for (const QChar c : utf8) {
        if (c.unicode() > 0xff)
            return passwordFromText(utf8) == password ? utf8 : QString::fromLatin1(password);
    }
    return QString::fromLatin1(password);
}
