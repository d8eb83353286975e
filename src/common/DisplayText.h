// Texts from outside (servers, mail senders, finger hosts) as windows show them: bounded per line,
// because laying out one wrapped line costs time that grows with the square of its length (a single
// line of a megabyte kept the program's only thread busy for most of a minute), and bounded in all,
// because every line shown costs a little.
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

namespace DisplayText {

// Far above any line a mail or finger host sends in earnest (mail lines stop at 998 characters),
// far below the length where a wrapped line takes a noticeable time to lay out.
inline constexpr qsizetype MaxLineLength = 4096;
// A text box shows this much of a text, some 25,000 lines of mail, in well under a second.
inline constexpr qsizetype MaxTextLength = 2 * 1024 * 1024;
// A list cell, a caption or a status panel shows a few hundred characters at most.
inline constexpr qsizetype MaxCellLength = 1024;

// The text with every line longer than maxLineLength cut there and ended by a mark that says how
// many characters are not shown; lines that start after the first maxTextLength characters are
// replaced by one such mark. Lines end at LF or CR, as a text box breaks them; line ends stay.
QString boundedLines(QStringView text, qsizetype maxLineLength = MaxLineLength,
    qsizetype maxTextLength = MaxTextLength);
// The same for Latin-1 text (one character per byte), of which only the part shown is converted.
QString boundedLines(QLatin1StringView text, qsizetype maxLineLength = MaxLineLength,
    qsizetype maxTextLength = MaxTextLength);
// One line of text cut to maxLength in the same way.
QString bounded(QStringView text, qsizetype maxLength = MaxCellLength);
QString bounded(QLatin1StringView text, qsizetype maxLength = MaxCellLength);
// The mark that ends a cut line.
QString cutMark(qsizetype hiddenCharacters);

} // namespace DisplayText
