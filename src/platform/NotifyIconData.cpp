/*
 * Packs a notify-icon record into 88 bytes and reads it back: six 32-bit little-endian fields at
 * offsets 0 to 20, then the 64-byte tip field at offset 24, which setTip keeps NUL-terminated and
 * padded.
 */
#include "platform/NotifyIconData.h"

#include <QtEndian>

namespace {

void putLe32(QByteArray &out, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, out.data() + offset);
}

quint32 getLe32(const QByteArray &in, int offset)
{
    return qFromLittleEndian<quint32>(in.constData() + offset);
}

} // namespace

void NotifyIconData::setTip(const QString &tip)
{
    // Example: "New mail" gives 8 bytes, a NUL and 55 blanks, 64 in all; a 70-character tip keeps
    // 63, so the NUL still fits.
    const QByteArray text = tip.toLatin1().left(TipSize - 1);
    szTip = text;
    szTip.append('\0');
    szTip.append(QByteArray(TipSize - szTip.size(), ' '));
}

QString NotifyIconData::tip() const
{
    const qsizetype end = szTip.indexOf('\0');
    return QString::fromLatin1(end < 0 ? szTip : szTip.left(end));
}

QByteArray NotifyIconData::toBytes() const
{
    QByteArray out(RecordSize, '\0');
    putLe32(out, 0, cbSize);
    putLe32(out, 4, hWnd);
    putLe32(out, 8, uID);
    putLe32(out, 12, uFlags);
    putLe32(out, 16, uCallbackMessage);
    putLe32(out, 20, hIcon);
    // Pads or cuts szTip to exactly 64 bytes, since the field may have been assigned directly with
    // another length.
    out.replace(24, TipSize, szTip.left(TipSize).leftJustified(TipSize, '\0'));
    return out;
}

std::optional<NotifyIconData> NotifyIconData::fromBytes(const QByteArray &record)
{
    if (record.size() != RecordSize)
        return std::nullopt;
    NotifyIconData data;
    data.cbSize = getLe32(record, 0);
    data.hWnd = getLe32(record, 4);
    data.uID = getLe32(record, 8);
    data.uFlags = getLe32(record, 12);
    data.uCallbackMessage = getLe32(record, 16);
    data.hIcon = getLe32(record, 20);
    data.szTip = record.mid(24, TipSize);
    return data;
}
