// The 88-byte notify-icon record that the tray control hands to the tray shell, with its flags,
// messages and callback number, written and read byte for byte (little-endian).
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct NotifyIconData {
    static constexpr int RecordSize = 88;
    static constexpr int TipSize = 64;
    // The window message the shell sends back for mouse activity on the icon (WM_USER + 101).
    static constexpr quint32 CallbackMessage = 1024 + 101;

    enum Message : quint32 { NimAdd = 0, NimModify = 1, NimDelete = 2 };
    enum Flag : quint32 { NifMessage = 1, NifIcon = 2, NifTip = 4 };

    quint32 cbSize = 0;
    quint32 hWnd = 0;
    quint32 uID = 0;
    quint32 uFlags = 0;
    quint32 uCallbackMessage = 0;
    quint32 hIcon = 0;
    QByteArray szTip = QByteArray(TipSize, '\0');

    // The tip in the 8-bit code page (Latin-1, "?" for what it cannot hold), cut to 63 characters,
    // then a NUL and blanks up to the end of the field.
    void setTip(const QString &tip);
    // The tip as the shell reads it: the characters before the first NUL.
    QString tip() const;

    QByteArray toBytes() const;
    // Nothing when the record is not exactly RecordSize bytes long.
    static std::optional<NotifyIconData> fromBytes(const QByteArray &record);
};
