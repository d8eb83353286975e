#include "desktop/KeyringPasswords.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The bus names QtKeychain can talk to: the Secret Service (GNOME Keyring, KeePassXC, ...) and
// KWallet. When none runs and none can be started, every job would fail after a time-out.
bool namesAKeyring(const QStringList &names)
{
    static const QStringList keyrings { u"org.freedesktop.secrets"_s, u"org.kde.kwalletd6"_s,
        u"org.kde.kwalletd5"_s, u"org.kde.kwalletd"_s };
    return std::any_of(
        keyrings.begin(), keyrings.end(), [&](const QString &name) { return names.contains(name); });
}

KeyringPasswords::Outcome outcomeOf(const QKeychain::Job &job)
{
    using Outcome = KeyringPasswords::Outcome;
    switch (job.error()) {
    case QKeychain::NoError:
        return Outcome::Done;
    case QKeychain::EntryNotFound:
        return Outcome::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return Outcome::Denied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return Outcome::Unavailable;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    // The service can leave the bus between our look and the job.
    const QString detail = job.errorString();
    if (detail.contains(u"org.freedesktop.DBus.Error.ServiceUnknown"_s)
        || detail.contains(u"org.freedesktop.DBus.Error.NameHasNoOwner"_s))
        return Outcome::Unavailable;
    return Outcome::Failed;
}

} // namespace

struct KeyringPasswords::Batch {
    quint64 ticket = 0;
    Operation operation = Operation::Read;
    QList<Entry> entries;
    QList<Result> results;
    qsizetype remaining = 0;
};

KeyringPasswords::KeyringPasswords(QObject *parent)
    : QObject(parent)
{
}

// Jobs still running are not ours to delete (QtKeychain deletes them when they end); their
// connections to us end with us.
KeyringPasswords::~KeyringPasswords() = default;

QString KeyringPasswords::serviceName()
{
    return u"Vantro"_s;
}

QString KeyringPasswords::keyFor(const Account &account)
{
    return account.user + u'@' + account.server;
}

quint64 KeyringPasswords::readAll(const QList<Account> &accounts)
{
    QList<Entry> entries;
    for (const Account &account : accounts)
        entries.append(Entry { account, {} });
    return start(Operation::Read, entries);
}

quint64 KeyringPasswords::storeAll(const QList<Entry> &entries)
{
    return start(Operation::Store, entries);
}

quint64 KeyringPasswords::removeAll(const QList<Account> &accounts)
{
    QList<Entry> entries;
    for (const Account &account : accounts)
        entries.append(Entry { account, {} });
    return start(Operation::Remove, entries);
}

quint64 KeyringPasswords::start(Operation operation, const QList<Entry> &entries)
{
    auto batch = std::make_shared<Batch>();
    batch->ticket = ++m_lastTicket;
    batch->operation = operation;
    batch->entries = entries;
    for (const Entry &entry : entries)
        batch->results.append(Result { entry.account, Outcome::Failed, {}, {} });
    batch->remaining = entries.size();

    // Answered from the event loop like every other call, never from inside this one.
    if (entries.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, batch] { emitFinished(batch); }, Qt::QueuedConnection);
    else if (!QDBusConnection::sessionBus().isConnected())
        QMetaObject::invokeMethod(
            this, [this, batch] { finishAll(batch, Outcome::Unavailable, u"There is no session bus."_s); },
            Qt::QueuedConnection);
    else
        askForService(batch, false);
    return batch->ticket;
}

void KeyringPasswords::askForService(const std::shared_ptr<Batch> &batch, bool startable)
{
    // First the names on the bus, then the ones it can start: a keyring started on demand counts.
    const QDBusMessage call
        = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
            u"org.freedesktop.DBus"_s, startable ? u"ListActivatableNames"_s : u"ListNames"_s);
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, batch, startable](QDBusPendingCallWatcher *names) {
            names->deleteLater();
            const QDBusPendingReply<QStringList> reply = *names;
            if (!reply.isError() && namesAKeyring(reply.value()))
                runJobs(batch);
            else if (!startable)
                askForService(batch, true);
            else
                finishAll(batch, Outcome::Unavailable, u"No keyring service is running."_s);
        });
}

void KeyringPasswords::runJobs(const std::shared_ptr<Batch> &batch)
{
    // QtKeychain queues its jobs and runs them one after the other.
    for (qsizetype index = 0; index < batch->entries.size(); ++index) {
        const Entry &entry = batch->entries.at(index);
        QKeychain::Job *job = nullptr;
        switch (batch->operation) {
        case Operation::Read:
            job = new QKeychain::ReadPasswordJob(serviceName());
            break;
        case Operation::Store: {
            // Always as bytes (QtKeychain keeps them in base64): its text form is not byte-exact (a
            // leading byte order mark is lost), and the two forms are separate entries in the
            // keyring, so switching between them would leave the older password behind.
            auto *write = new QKeychain::WritePasswordJob(serviceName());
            write->setBinaryData(entry.password);
            job = write;
            break;
        }
        case Operation::Remove:
            job = new QKeychain::DeletePasswordJob(serviceName());
            break;
        }
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(keyFor(entry.account));
        connect(job, &QKeychain::Job::finished, this,
            [this, batch, index](QKeychain::Job *done) { jobDone(batch, index, done); });
        job->start();
    }
}

void KeyringPasswords::jobDone(const std::shared_ptr<Batch> &batch, qsizetype index, QKeychain::Job *job)
{
    Result &result = batch->results[index];
    result.outcome = outcomeOf(*job);
    if (result.outcome != Outcome::Done)
        result.detail = job->errorString();
    else if (batch->operation == Operation::Read)
        result.password = static_cast<QKeychain::ReadPasswordJob *>(job)->binaryData();
    if (batch->operation == Operation::Read && result.outcome == Outcome::NotFound)
        askWhetherLocked(batch, index);
    else
        resultDone(batch);
}

void KeyringPasswords::askWhetherLocked(const std::shared_ptr<Batch> &batch, qsizetype index)
{
    // A Secret Service whose keyring is locked and whose unlock prompt goes unanswered reports a
    // read as "not found". Its item search tells locked items apart; the attributes are the ones
    // QtKeychain files a password under (the keyring's own tools find it by them too).
    static const QMetaType registered = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(registered)
    QDBusMessage search = QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s,
        u"/org/freedesktop/secrets"_s, u"org.freedesktop.Secret.Service"_s, u"SearchItems"_s);
    search << QVariant::fromValue(QMap<QString, QString> {
        { u"server"_s, serviceName() }, { u"user"_s, keyFor(batch->results.at(index).account) } });
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(search), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, batch, index](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = *call;
            if (!reply.isError() && !reply.argumentAt<1>().isEmpty()) {
                batch->results[index].outcome = Outcome::Denied;
                batch->results[index].detail = u"The keyring is locked."_s;
            }
            resultDone(batch);
        });
}

void KeyringPasswords::resultDone(const std::shared_ptr<Batch> &batch)
{
    if (--batch->remaining == 0)
        emitFinished(batch);
}

void KeyringPasswords::finishAll(const std::shared_ptr<Batch> &batch, Outcome outcome, const QString &detail)
{
    for (Result &result : batch->results) {
        result.outcome = outcome;
        result.detail = detail;
    }
    emitFinished(batch);
}

void KeyringPasswords::emitFinished(const std::shared_ptr<Batch> &batch)
{
    emit finished(batch->ticket, batch->operation, batch->results);
}
