// The desktop notification of a check that found new mail: sent once the header rows are in,
// listing the newest of them, or at once with the count alone when the rows never come (the
// retrieval failed, was interrupted or cancelled). The sound/clip alert is not touched.
#pragma once

#include "desktop/MailSummary.h"

#include <QList>
#include <QObject>

#include <optional>

class DesktopNotifier;
class HeaderList;
class MailCheck;

class NewMailNotice : public QObject {
    Q_OBJECT
public:
    // All three must outlive this object.
    NewMailNotice(
        MailCheck &check, const HeaderList &rows, DesktopNotifier &notifier, QObject *parent = nullptr);

    // The "Desktop notification" choice; while off nothing is sent.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    // The rows of the newest count messages (the highest message numbers, as new mail is numbered
    // last), newest first, at most as many as a notification lists.
    static QList<MailSummary> newest(const HeaderList &rows, int count);

private:
    void counted(int fresh);
    void rowsIn();
    void checkEnded();

    const HeaderList &m_rows;
    DesktopNotifier &m_notifier;
    bool m_enabled = true;
    // New messages counted by the running check and not yet told.
    std::optional<int> m_pending;
};
