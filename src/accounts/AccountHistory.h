// The history of checked accounts: three parallel lists (servers, user names with their
// remembered message counts, passwords), entry i being item i of each.
#pragma once

#include "accounts/AccountPassword.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

class AccountListModel;
class QAbstractItemModel;

// The lists change together, so they stay the same length, except when the store held
// lists of different lengths: those are kept as they are, and a list that lacks entry i
// gives an empty text, an empty password or a count of 0 for it.
class AccountHistory : public QObject {
    Q_OBJECT
public:
    // A list index is a 16-bit signed number in the stored form.
    static constexpr qsizetype MaxEntries = 32767;

    explicit AccountHistory(QObject *parent = nullptr);
    ~AccountHistory() override;

    // For the server and user-name combo boxes (display text; the user-name model gives
    // the remembered count as Qt::UserRole). Passwords have no model: nothing shows them.
    QAbstractItemModel *serverModel() const;
    QAbstractItemModel *nameModel() const;

    qsizetype serverCount() const;
    qsizetype nameCount() const;
    qsizetype passwordCount() const;
    QString server(qsizetype i) const;
    QString userName(qsizetype i) const;
    AccountPassword password(qsizetype i) const;
    qint32 rememberedCount(qsizetype i) const;

    QStringList servers() const;
    QStringList userNames() const;
    QList<AccountPassword> passwords() const;

    // Replaces the lists (as read from the store; each cut to MaxEntries); counts are 0.
    void restore(
        const QStringList &servers, const QStringList &userNames, const QList<AccountPassword> &passwords);
    // Appends an entry with count 0 to the server, user-name and password lists, in this
    // order; false (nothing added) when a list is full.
    bool append(const QString &server, const QString &userName, const AccountPassword &password);
    // Sets the password of entry i, when the password list has that index (the desktop keyring
    // answers after load). The lists' texts do not change.
    void setPassword(qsizetype i, const AccountPassword &password);
    // Removes entry i from the server, password and user-name lists, in this order, each
    // only when it has that index.
    void removeAt(qsizetype i);

    // The first entry whose server and user name equal these exactly; -1 when none.
    qsizetype findForRemoval(const QString &server, const QString &userName) const;
    // The lowest index whose server matches the pattern typed + "*"; -1 when none, also
    // for a text that is no valid pattern.
    qsizetype firstCompletion(const QString &typed) const;

    // After a successful check of (server, user): every entry with that server and user
    // name takes the count and the password; a new entry is appended when the server or
    // the user name is new to the history. A server and user name known only in different
    // entries add and update nothing.
    void RecordAccount(
        const QString &server, const QString &userName, const AccountPassword &password, qint32 rememberedCount);

signals:
    // Around every change of the lists: the combo boxes showing them rewrite their text
    // when their lists change, which a binder undoes.
    void aboutToChange();
    void changed();

private:
    class Change;
    bool appendEntry(const QString &server, const QString &userName, const AccountPassword &password);

    AccountListModel *m_servers;
    AccountListModel *m_names;
    QList<AccountPassword> m_passwords;
};
