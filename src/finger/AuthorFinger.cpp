/*
 * Fingers the chosen message's author. The finger window is shown first, even when no row is
 * chosen. Then the row's sender text is trimmed of spaces and its address extracted. If the
 * address passes the fingerable test it is queried at once; otherwise a message box says why not.
 */
#include "finger/AuthorFinger.h"

#include "finger/AuthorAddress.h"
#include "finger/FingerAddress.h"
#include "finger/FingerWindows.h"
#include "finger/frmFinger.h"
#include "platform/Prompts.h"

using namespace Qt::StringLiterals;

AuthorFinger::AuthorFinger(FingerWindows &windows, Prompts &prompts)
    : m_windows(windows)
    , m_prompts(prompts)
{
}

void AuthorFinger::fingerAuthor(int rowCount, const std::optional<QString> &chosenRowText)
{
    frmFinger &window = m_windows.showUnowned();
    if (rowCount <= 0 || !chosenRowText)
        return;
    const QString address = ExtractAuthorAddress(trimBlanks(*chosenRowText));
    if (isFingerableAddress(address)) {
        window.DoFinger(address);
        return;
    }
    // The finger window stays open for the user to type an address.
    m_prompts.message(u"Can't get an email address\r\nfor this user.\r\nPlease Finger this user manually."_s,
        u"No Return Address"_s);
}
