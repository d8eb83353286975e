// The words of a new-mail notification: how many, and who wrote about what.
#pragma once

#include "desktop/MailSummary.h"

#include <QList>
#include <QString>

namespace NotificationText {

// At most this many messages are listed; the summary gives the full count.
inline constexpr qsizetype MaxListed = 5;
// A sender or subject longer than this is cut, so one long subject cannot fill the screen.
inline constexpr qsizetype MaxFieldLength = 120;

// "1 new message", "3 new messages".
QString summary(int newCount);

// One line "sender: subject" per message, the first MaxListed of newest. Header text comes from
// the server: control characters and runs of blanks become one blank, so one message stays one
// line, and with markup
// set, "&", "<" and ">" are escaped so the service shows them as text and never as markup.
QString body(const QList<MailSummary> &newest, bool markup);

} // namespace NotificationText
