// Default widths of the header list's columns: a typical "Date/Time" cell shows whole, the "From"
// column takes what a typical sender needs, and "Subject" the rest, so that together they fill
// the list without a horizontal scroll bar.
#pragma once

#include <array>

namespace HeaderColumns {

// What a typical cell of a column needs, measured in the list's font by the window.
inline constexpr char TypicalSender[] = "Ann Example <ann@example.org>";
inline constexpr char TypicalDate[] = "Wed, 30 Sep 2026 23:59:59 +0000";

// Widths of "From", "Subject" and "Date/Time" in pixels. available: the list's inner width, with
// room for a vertical scroll bar already taken off. senderCell and dateCell: what the typical
// cells need, margins included. "Subject" keeps at least a sixth of the width: "From" gives way
// first, then "Date/Time"; the three always add up to the available width.
std::array<int, 3> widths(int available, int senderCell, int dateCell);

} // namespace HeaderColumns
