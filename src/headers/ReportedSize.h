// Whether a retrieved message is complete, judged by the size the server named in its status line.
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The number read from characters 4 to 15 of the text ("+OK 5000 octets" gives 5000),
// rounded half to even; 0 when there is none or when it does not fit 32 bits.
qint32 reportedSize(QByteArrayView text);

// What is known of a message besides its retrieved text.
struct MessageExtent {
    qint64 listedSize = -1; // its size as the server's LIST gave it; -1 when unknown
    bool cut = false; // only the first part of a very large reply was kept
};

// Shorter than the size less 50 characters: the size from the status line, else the listed
// size; with neither, truncated when the body reached the 300 lines asked for. A cut text is
// always truncated.
bool isMessageTruncated(QByteArrayView text, const MessageExtent &extent = {});

// The lines after the header block's empty line, up to the "." line.
qsizetype bodyLineCount(QByteArrayView text);
