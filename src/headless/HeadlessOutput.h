// What "vantro --check-once" prints: the outcome and one line per message as text, or one JSON
// object; and the lines of a failure for standard error.
#pragma once

#include <QByteArray>

class HeaderList;
struct HeadlessResult;

namespace HeadlessOutput {

// The final status, then "number<TAB>from<TAB>subject<TAB>date" per message. Controls in texts from
// outside become blanks (C0, DEL) or U+FFFD (C1), here and in the other outputs.
QByteArray text(const HeadlessResult &result, const HeaderList &rows);
// {"status", "new", "total", "messages": [{"number", "from", "subject", "date"}]} on one line; a
// check that did not complete adds "error": {"text", and "socketError" for a failed connection}.
QByteArray json(const HeadlessResult &result, const HeaderList &rows);
// Why a check did not complete, one line each; nothing for a completed check.
QByteArray errorLines(const HeadlessResult &result);

} // namespace HeadlessOutput
