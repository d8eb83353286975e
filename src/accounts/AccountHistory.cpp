/*
 * Keeps the remembered accounts as three lists indexed alike: servers and user names in two list
 * models that views can show, with each name also carrying a remembered count, and passwords in a
 * plain list. Each method that changes the models makes a Change first. It emits aboutToChange
 * when made and changed when it goes out of scope, so listeners see one pair per call even when a
 * call makes several edits. appendEntry edits without announcing, so RecordAccount can use it
 * inside its own Change. The lists are capped at MaxEntries: restore truncates, appends are
 * refused.
 */
#include "accounts/AccountHistory.h"

#include "accounts/AccountListModel.h"
#include "common/PatternMatch.h"

using namespace Qt::StringLiterals;

// Announces one change of the lists, before and after.
class AccountHistory::Change {
public:
    // Made as a local at the top of each changing method, so changed is emitted after the edits,
    // even on an early return.
    explicit Change(AccountHistory &history)
        : m_history(history)
    {
        emit m_history.aboutToChange();
    }
    ~Change() { emit m_history.changed(); }
    Change(const Change &) = delete;
    Change &operator=(const Change &) = delete;

private:
    AccountHistory &m_history;
};

AccountHistory::AccountHistory(QObject *parent)
    : QObject(parent)
    , m_servers(new AccountListModel(this))
    , m_names(new AccountListModel(this))
{
}

AccountHistory::~AccountHistory() = default;

QAbstractItemModel *AccountHistory::serverModel() const
{
    return m_servers;
}

QAbstractItemModel *AccountHistory::nameModel() const
{
    return m_names;
}

qsizetype AccountHistory::serverCount() const
{
    return m_servers->size();
}

qsizetype AccountHistory::nameCount() const
{
    return m_names->size();
}

qsizetype AccountHistory::passwordCount() const
{
    return m_passwords.size();
}

QString AccountHistory::server(qsizetype i) const
{
    return m_servers->textAt(i);
}

QString AccountHistory::userName(qsizetype i) const
{
    return m_names->textAt(i);
}

AccountPassword AccountHistory::password(qsizetype i) const
{
    // value() gives a default AccountPassword for an index out of range, which matters because
    // restore can leave the password list shorter than the others.
    return m_passwords.value(i);
}

qint32 AccountHistory::rememberedCount(qsizetype i) const
{
    return m_names->valueAt(i);
}

QStringList AccountHistory::servers() const
{
    return m_servers->texts();
}

QStringList AccountHistory::userNames() const
{
    return m_names->texts();
}

QList<AccountPassword> AccountHistory::passwords() const
{
    return m_passwords;
}

void AccountHistory::restore(
    const QStringList &servers, const QStringList &userNames, const QList<AccountPassword> &passwords)
{
    const Change change(*this);
    // Each list is cut to MaxEntries on its own; lists of different lengths stay different and
    // nothing pads them to match.
    m_servers->setTexts(servers.mid(0, MaxEntries));
    m_names->setTexts(userNames.mid(0, MaxEntries));
    m_passwords = passwords.mid(0, MaxEntries);
}

bool AccountHistory::append(const QString &server, const QString &userName, const AccountPassword &password)
{
    const Change change(*this);
    return appendEntry(server, userName, password);
}

bool AccountHistory::appendEntry(const QString &server, const QString &userName, const AccountPassword &password)
{
    // Refuses when any list is full, so the three grow together and no entry lands in one list
    // without the others.
    if (m_servers->size() >= MaxEntries || m_names->size() >= MaxEntries || m_passwords.size() >= MaxEntries)
        return false;
    m_servers->append(server);
    m_names->append(userName);
    m_passwords.append(password);
    return true;
}

void AccountHistory::setPassword(qsizetype i, const AccountPassword &password)
{
    if (i >= 0 && i < m_passwords.size())
        m_passwords[i] = password;
}

void AccountHistory::removeAt(qsizetype i)
{
    const Change change(*this);
    m_servers->removeAt(i);
    // Only the password list is bounds-checked here, since it can be shorter than the server list
    // after restore.
    if (i >= 0 && i < m_passwords.size())
        m_passwords.removeAt(i);
    m_names->removeAt(i);
}

qsizetype AccountHistory::findForRemoval(const QString &server, const QString &userName) const
{
    for (qsizetype i = 0; i < m_servers->size(); ++i) {
        if (m_servers->textAt(i) == server && m_names->textAt(i) == userName)
            return i;
    }
    return -1;
}

qsizetype AccountHistory::firstCompletion(const QString &typed) const
{
    // The trailing * makes a prefix test, and wildcards the user typed still act, e.g. "m?"
    // becomes "m?*", which matches "mail".
    const QString pattern = typed + u'*';
    for (qsizetype i = 0; i < m_servers->size(); ++i) {
        if (patternMatch(m_servers->textAt(i), pattern))
            return i;
    }
    return -1;
}

void AccountHistory::RecordAccount(
    const QString &server, const QString &userName, const AccountPassword &password, qint32 rememberedCount)
{
    const Change change(*this);
    bool found = false;
    // Every row with this server is scanned. A row whose name also matches takes the new count and
    // password.
    for (qsizetype i = 0; i < m_servers->size(); ++i) {
        if (m_servers->textAt(i) != server)
            continue;
        if (m_names->textAt(i) == userName) {
            m_names->setValue(i, rememberedCount);
            if (i < m_passwords.size())
                m_passwords[i] = password;
        }
        found = true;
    }
    // found only means the server was seen, and the name is looked for in the whole name list.
    // E.g. x stored under server b, then RecordAccount(a, x) with a present: nothing is appended.
    if (found && m_names->texts().contains(userName))
        return;
    appendEntry(server, userName, password);
}
