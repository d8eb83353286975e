/*
 * Reserves a sixth for Subject, then fits Date/Time, then From; Subject takes whatever remains.
 */
#include "headers/HeaderColumns.h"

#include <algorithm>

std::array<int, 3> HeaderColumns::widths(int available, int senderCell, int dateCell)
{
    // Negative widths count as zero.
    const int room = std::max(available, 0);
    const int subjectAtLeast = room / 6;
    const int date = std::clamp(dateCell, 0, room - subjectAtLeast);
    const int from = std::clamp(senderCell, 0, room - subjectAtLeast - date);
    return { from, room - from - date, date };
}
