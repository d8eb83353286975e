/*
 * Turns a check's new-mail count into one desktop notification. counted() keeps the fresh count
 * when a check reports one. rowsIn() sends it once the header rows are retrieved, with the newest
 * rows listed. checkEnded() sends the count alone if the check ends while the count is still
 * pending. m_pending carries the count between these calls and is cleared before each send, so
 * each count is told at most once.
 */
#include "app/NewMailNotice.h"

#include "check/MailCheck.h"
#include "desktop/DesktopNotifier.h"
#include "desktop/NotificationText.h"
#include "headers/HeaderList.h"

#include <algorithm>

NewMailNotice::NewMailNotice(
    MailCheck &check, const HeaderList &rows, DesktopNotifier &notifier, QObject *parent)
    : QObject(parent)
    , m_rows(rows)
    , m_notifier(notifier)
{
    // The first value of the count signal is dropped; only the number of fresh messages is kept.
    connect(&check, &MailCheck::counted, this, [this](int, int fresh) { counted(fresh); });
    connect(&check, &MailCheck::retrievalFinished, this, &NewMailNotice::rowsIn);
    connect(&check, &MailCheck::checkEnded, this, &NewMailNotice::checkEnded);
}

QList<MailSummary> NewMailNotice::newest(const HeaderList &rows, int count)
{
    // The list may be sorted by sender: pick by number, never by place.
    std::vector<std::pair<qint32, int>> numbered;
    numbered.reserve(size_t(rows.rowCount()));
    for (int i = 0; i < rows.rowCount(); ++i)
        numbered.emplace_back(rows.row(i).number, i);
    // The count is clamped to 0..MaxListed and then to the number of rows. For example, a count of
    // 5 with 3 rows gives 3 (when MaxListed is at least 3), and a negative count gives 0.
    const size_t listed
        = std::min(numbered.size(), size_t(std::clamp(count, 0, int(NotificationText::MaxListed))));
    std::partial_sort(numbered.begin(), numbered.begin() + std::ptrdiff_t(listed), numbered.end(),
        [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<MailSummary> summaries;
    for (size_t i = 0; i < listed; ++i) {
        const HeaderList::Row row = rows.row(numbered[i].second);
        summaries.append(MailSummary { row.from, row.subject });
    }
    return summaries;
}

void NewMailNotice::counted(int fresh)
{
    // A new count replaces any one not yet told. With no fresh mail, or with the notice turned
    // off, nothing stays pending.
    m_pending.reset();
    if (fresh > 0 && m_enabled)
        m_pending = fresh;
}

void NewMailNotice::rowsIn()
{
    if (!m_pending)
        return;
    const int fresh = *m_pending;
    m_pending.reset();
    if (m_enabled)
        m_notifier.notifyNewMail(fresh, newest(m_rows, fresh));
}

void NewMailNotice::checkEnded()
{
    // The rows never came: the count is news all the same.
    if (!m_pending)
        return;
    const int fresh = *m_pending;
    m_pending.reset();
    if (m_enabled)
        m_notifier.notifyCountOnly(fresh);
}
