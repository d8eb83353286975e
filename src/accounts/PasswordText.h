// Passwords are bytes; a text field shows them one character per byte (Latin-1). Every
// place that moves a password between a field and bytes uses these two.
#pragma once

#include <QByteArray>
#include <QString>

inline QString passwordToText(const QByteArray &password)
{
    return QString::fromLatin1(password);
}

// A character beyond Latin-1 has no byte; it becomes "?".
inline QByteArray passwordFromText(const QString &text)
{
    return text.toLatin1();
}
