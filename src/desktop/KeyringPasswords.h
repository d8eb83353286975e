// Passwords in the desktop's keyring (the Secret Service, or KWallet on KDE, through QtKeychain),
// under the service "Vantro" and the key "user@server". Every operation is asynchronous and
// answers with one signal for a whole list of accounts, so the main window can move all its
// passwords in one step without waiting in a nested event loop.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace QKeychain {
class Job;
}

class KeyringPasswords : public QObject {
    Q_OBJECT
public:
    enum class Operation { Read, Store, Remove };
    Q_ENUM(Operation)

    enum class Outcome {
        Done, // read (password set), stored or removed
        NotFound, // the keyring holds no password for this account
        Unavailable, // no keyring service on the session bus (or no session bus)
        Denied, // the keyring is locked and was not opened, or access was refused
        Failed, // anything else; detail says what
    };
    Q_ENUM(Outcome)

    struct Account {
        QString server;
        QString user;
    };
    struct Entry {
        Account account;
        QByteArray password;
    };
    struct Result {
        Account account;
        Outcome outcome = Outcome::Failed;
        QByteArray password; // what was read; empty for the other operations
        QString detail; // the keyring's own words on a failure, for a log; never a password
    };

    explicit KeyringPasswords(QObject *parent = nullptr);
    ~KeyringPasswords() override;

    static QString serviceName(); // "Vantro"
    static QString keyFor(const Account &account); // "user@server"

    // Each returns a ticket; finished() carries it with one result per account, in the order given.
    quint64 readAll(const QList<Account> &accounts);
    quint64 storeAll(const QList<Entry> &entries);
    quint64 removeAll(const QList<Account> &accounts);

signals:
    void finished(quint64 ticket, KeyringPasswords::Operation operation,
        const QList<KeyringPasswords::Result> &results);

private:
    struct Batch;

    quint64 start(Operation operation, const QList<Entry> &entries);
    void askForService(const std::shared_ptr<Batch> &batch, bool startable);
    void runJobs(const std::shared_ptr<Batch> &batch);
    void jobDone(const std::shared_ptr<Batch> &batch, qsizetype index, QKeychain::Job *job);
    void askWhetherLocked(const std::shared_ptr<Batch> &batch, qsizetype index);
    void resultDone(const std::shared_ptr<Batch> &batch);
    void finishAll(const std::shared_ptr<Batch> &batch, Outcome outcome, const QString &detail);
    void emitFinished(const std::shared_ptr<Batch> &batch);

    quint64 m_lastTicket = 0;
};
