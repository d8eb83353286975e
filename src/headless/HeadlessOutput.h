// What "vantro --check-once" prints: the outcome and one line per message as text, or one JSON
// object; and the lines of a failure for standard error.
#pragma once

#include <QByteArray>

#include <functional>

class HeaderList;
struct HeadlessResult;

namespace HeadlessOutput {

// Takes the output piece by piece: a list of a million rows is written as it is made, never held
// whole beside the rows.
using Sink = std::function<void(const QByteArray &)>;
// Pieces handed to a sink are about this large (one row more at most).
inline constexpr qsizetype PieceBytes = 64 * 1024;

// The final status, then "number<TAB>from<TAB>subject<TAB>date" per message. Controls in texts from
// outside become blanks (C0, DEL) or U+FFFD (C1), here and in the other outputs.
void text(const HeadlessResult &result, const HeaderList &rows, const Sink &sink);
// {"status", "new", "total", "messages": [{"number", "from", "subject", "date"}]} on one line, the
// members in the order of their names; a check that did not complete adds "error": {"text", and
// "socketError" for a failed connection}.
void json(const HeadlessResult &result, const HeaderList &rows, const Sink &sink);
// The same, whole.
QByteArray text(const HeadlessResult &result, const HeaderList &rows);
QByteArray json(const HeadlessResult &result, const HeaderList &rows);
// Why a check did not complete, one line each; nothing for a completed check.
QByteArray errorLines(const HeadlessResult &result);

} // namespace HeadlessOutput
