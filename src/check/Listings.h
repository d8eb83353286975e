// The multi-line replies the check reads besides TOP: the server's capabilities (CAPA), the
// messages' unique ids (UIDL) and sizes (LIST). Each reader takes the whole reply, status line
// and "." line included, and ignores lines it cannot read rather than guessing.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>

namespace Listings {

// The capability names in upper case ("PIPELINING", "UIDL", "UTF8", ...), without arguments.
QSet<QByteArray> capabilities(const QByteArray &reply);

// Message number -> unique id, for numbers 1 to count. An id is 1 to 70 printable characters
// (RFC 1939); a line that breaks the rules is left out, a number listed twice keeps its first id.
QHash<int, QByteArray> uniqueIds(const QByteArray &reply, int count);

// Message number -> size in octets, for numbers 1 to count.
QHash<int, qint64> sizes(const QByteArray &reply, int count);

// The response code of a negative reply ("-ERR [IN-USE] ..." gives "IN-USE"), empty when none.
QByteArray responseCode(const QByteArray &reply);

} // namespace Listings
