// Whether a retrieved message is complete, judged by the size the server named in its status line.
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The number read from characters 4 to 15 of the text ("+OK 5000 octets" gives 5000),
// rounded half to even; 0 when there is none or when it does not fit 32 bits.
qint32 reportedSize(QByteArrayView text);

// Shorter than the reported size less 50 characters; a size of 0 never truncates.
bool isMessageTruncated(QByteArrayView text);
