/*
 * Keeps each account's password either in its stored DES form or in the desktop keyring, following
 * the keyring box. Every keyring request returns a ticket. start() files the ticket with its
 * Purpose and disables the box. answered() matches the ticket, updates m_inKeyring (the local
 * picture of what the keyring holds) and then acts on the purpose; finishOne() re-enables the box
 * and emits settled() once nothing is outstanding. readMissing(), storeChanged() and boxToggled()
 * compare accounts() against m_inKeyring to decide what to read, store or remove. Each failure
 * turns the keyring off through fallBack(), which shows its message only once.
 */
#include "app/PasswordKeeper.h"

#include "accounts/AccountHistory.h"
#include "app/AccountFields.h"
#include "platform/Prompts.h"

#include <QCheckBox>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;

using Account = KeyringPasswords::Account;
using Outcome = KeyringPasswords::Outcome;
using Result = KeyringPasswords::Result;

namespace {

// Why the keyring could not be used, for the box; the keyring's words never hold a password.
QString reasonOf(const Result &failure)
{
    // Only Unavailable and Denied have fixed wording. Every other outcome falls through to the
    // keyring's own detail, or to a generic text when there is no detail.
    switch (failure.outcome) {
    case Outcome::Unavailable:
        return u"no keyring service is running"_s;
    case Outcome::Denied:
        return u"the keyring is locked or refused access"_s;
    case Outcome::Done:
    case Outcome::NotFound:
    case Outcome::Failed:
        break;
    }
    return failure.detail.isEmpty() ? u"the keyring reported an error"_s
                                    : u"the keyring reported: "_s + failure.detail;
}

} // namespace

PasswordKeeper::PasswordKeeper(KeyringPasswords *keyring, QCheckBox &box, AccountFields &fields,
    AccountHistory &history, Prompts &prompts, std::function<bool()> save, QObject *parent)
    : QObject(parent)
    , m_keyring(keyring)
    , m_box(box)
    , m_fields(fields)
    , m_history(history)
    , m_prompts(prompts)
    , m_save(std::move(save))
{
    // Without a keyring the box stays disabled. boxToggled() is still connected, but then it only
    // redraws the box as off.
    m_box.setEnabled(m_keyring != nullptr);
    if (m_keyring)
        connect(m_keyring, &KeyringPasswords::finished, this, &PasswordKeeper::answered);
    // Only the user's clicks: the program shows its own changes without asking for a move.
    connect(&m_box, &QCheckBox::clicked, this, &PasswordKeeper::boxToggled);
}

PasswordKeeper::~PasswordKeeper() = default;

QHash<QString, PasswordKeeper::Known> PasswordKeeper::accounts() const
{
    QHash<QString, Known> all;
    // Accounts lacking a server or a user name are skipped, and so are undecryptable forms. An
    // empty password is still entered, so readMissing() can ask the keyring for it.
    auto add = [&all](const Account &account, const AccountPassword &password) {
        if (account.server.isEmpty() || account.user.isEmpty() || password.isKept())
            return;
        all.insert(KeyringPasswords::keyFor(account), Known { account, password.bytes() });
    };
    for (qsizetype i = 0; i < m_history.serverCount(); ++i)
        add(Account { m_history.server(i), m_history.userName(i) }, m_history.password(i));
    // The fields are added last. For the same key, QHash::insert replaces the history's entry with
    // the fields' password.
    add(Account { m_fields.serverText(), m_fields.userText() }, m_fields.storedPassword());
    return all;
}

bool PasswordKeeper::holds(const QString &server, const QString &user, const AccountPassword &password) const
{
    if (password.isKept())
        return false;
    // An account with no password needs no keyring copy, so the stored form may go without one.
    if (password.bytes().isEmpty())
        return true;
    const auto held = m_inKeyring.constFind(KeyringPasswords::keyFor(Account { server, user }));
    // The password counts as held only when the last known keyring copy has exactly these bytes. A
    // password changed since it was stored counts as not held, so it stays in the stored form.
    return held != m_inKeyring.cend() && held->password == password.bytes();
}

void PasswordKeeper::load(bool useKeyring)
{
    // When asked to use a keyring that does not exist, the keeper falls back at once: the box
    // stays off and no read starts, so no passwordsReady() follows.
    if (useKeyring && !m_keyring) {
        fallBack(Result { {}, Outcome::Unavailable, {}, {} });
        return;
    }
    m_on = useKeyring;
    showOn(m_on);
    if (m_on)
        readMissing(Purpose::ReadAtLoad);
}

void PasswordKeeper::readMissing(Purpose purpose)
{
    QList<Account> missing;
    for (const Known &known : accounts()) {
        if (known.password.isEmpty())
            missing.append(known.account);
    }
    if (missing.isEmpty())
        return;
    // Only the read made at load makes isReading() true. The read after turning the box on
    // (ReadMissing) does not hold back checks.
    m_reading = purpose == Purpose::ReadAtLoad;
    start(m_keyring->readAll(missing), purpose);
}

bool PasswordKeeper::storeChanged()
{
    // An empty password is never stored: it would only hide the one the keyring holds.
    QList<KeyringPasswords::Entry> entries;
    const QHash<QString, Known> all = accounts();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it->password.isEmpty())
            continue;
        const auto held = m_inKeyring.constFind(it.key());
        // A password the keyring lacks, or holds in another form, is stored. For example, a
        // password retyped after load differs from its entry in m_inKeyring and is sent again.
        if (held == m_inKeyring.cend() || held->password != it->password)
            entries.append({ it->account, it->password });
    }
    if (entries.isEmpty())
        return false;
    const quint64 ticket = m_keyring->storeAll(entries);
    // The entries are kept under their ticket so answered() can record which password each Done
    // result stored.
    m_storing.insert(ticket, entries);
    start(ticket, Purpose::StoreChanged);
    return true;
}

void PasswordKeeper::accountRecorded()
{
    // Runs after each checked account; when nothing has changed, storeChanged() starts no request.
    if (m_on && m_keyring)
        storeChanged();
}

void PasswordKeeper::unload()
{
    // Marks the end of the program, so the answer to this store writes the settings once more.
    m_ending = true;
    if (m_on && m_keyring)
        storeChanged();
}

void PasswordKeeper::boxToggled(bool on)
{
    // A click that matches the current state, or any click without a keyring, only redraws the box
    // as m_on says.
    if (on == m_on || !m_keyring)
        return showOn(m_on);
    if (on) {
        // The box shows "on" only once the keyring holds every password we know.
        showOn(false);
        QList<KeyringPasswords::Entry> entries;
        for (const Known &known : accounts()) {
            if (!known.password.isEmpty())
                entries.append({ known.account, known.password });
        }
        // Every known password is sent, including ones the keyring may already hold, so the
        // keyring holds all of them before the box turns on.
        const quint64 ticket = m_keyring->storeAll(entries);
        m_storing.insert(ticket, entries);
        start(ticket, Purpose::TurnOn);
        return;
    }
    // The DES forms are written before the keyring lets go of anything.
    m_on = false;
    if (!m_save()) {
        m_on = true;
        showOn(true);
        return;
    }
    QList<Account> held;
    // Removes every account the keyring is known to hold, including accounts no longer in the
    // fields or the history.
    for (const Known &known : std::as_const(m_inKeyring))
        held.append(known.account);
    if (!held.isEmpty())
        start(m_keyring->removeAll(held), Purpose::TurnOff);
}

void PasswordKeeper::answered(
    quint64 ticket, KeyringPasswords::Operation operation, const QList<KeyringPasswords::Result> &results)
{
    // An answer to a ticket this object did not start, or has already handled, is ignored.
    const auto found = m_purposes.constFind(ticket);
    if (found == m_purposes.cend())
        return;
    const Purpose purpose = *found;
    m_purposes.erase(found);
    // This is empty for reads and removes; take() also drops the ticket's entry.
    const QList<KeyringPasswords::Entry> stored = m_storing.take(ticket);

    std::optional<Result> failure;
    for (qsizetype i = 0; i < results.size(); ++i) {
        const Result &result = results.at(i);
        const QString key = KeyringPasswords::keyFor(result.account);
        switch (result.outcome) {
        case Outcome::Done:
            if (operation == KeyringPasswords::Operation::Read) {
                m_inKeyring.insert(key, Known { result.account, result.password });
                adopt(result.account, result.password);
            } else if (operation == KeyringPasswords::Operation::Store) {
                // Store results come in the order of the entries sent, so index i finds the
                // password that this result stored.
                m_inKeyring.insert(key, Known { result.account, stored.value(i).password });
            } else {
                m_inKeyring.remove(key);
            }
            break;
        // A remove of something already gone counts as removed. A read that finds nothing leaves
        // the password missing and is not a failure.
        case Outcome::NotFound:
            if (operation == KeyringPasswords::Operation::Remove)
                m_inKeyring.remove(key);
            break;
        case Outcome::Unavailable:
        case Outcome::Denied:
        case Outcome::Failed:
            // Only the first failure is reported; every other result is still recorded above.
            if (!failure)
                failure = result;
            break;
        }
    }

    switch (purpose) {
    case Purpose::ReadAtLoad:
        m_reading = false;
        // passwordsReady() follows even a failed read, so a check waiting on the load still runs,
        // using whatever passwords are known.
        if (failure)
            fallBack(*failure);
        emit passwordsReady();
        break;
    case Purpose::ReadMissing:
        if (failure)
            fallBack(*failure);
        break;
    case Purpose::TurnOn:
        // After a failed turn-on, m_on stays false and the box stays unchecked. Any passwords that
        // did reach the keyring remain recorded in m_inKeyring.
        if (failure) {
            tell(u"The passwords could not be moved to the desktop keyring: %1.\n"
                 "They stay in Vantro's settings file (DES-encrypted)."_s.arg(reasonOf(*failure)));
            break;
        }
        m_on = true;
        showOn(true);
        // Every known password has just been stored, so this asks only for accounts whose password
        // is still empty.
        readMissing(Purpose::ReadMissing);
        break;
    case Purpose::StoreChanged:
        if (failure)
            fallBack(*failure);
        // At the end the file is written again: with the keyring holding them, without passwords;
        // without it, in its own form (every password is still known here).
        if (m_ending)
            m_save();
        break;
    case Purpose::TurnOff:
        if (failure)
            tell(
                u"Your passwords are back in Vantro's settings file (DES-encrypted), but the desktop keyring "
                "could not remove its copies: %1."_s.arg(reasonOf(*failure)));
        break;
    }
    // This runs for every purpose. A box queued by tell() keeps isBusy() true, so settled() waits
    // for that box as well.
    finishOne();
}

void PasswordKeeper::adopt(const Account &account, const QByteArray &password)
{
    // Only where no password is known: one typed meanwhile, or stored by a version before the
    // keyring, is newer than the keyring's.
    for (qsizetype i = 0; i < m_history.serverCount(); ++i) {
        if (m_history.server(i) == account.server && m_history.userName(i) == account.user
            && m_history.password(i) == AccountPassword())
            m_history.setPassword(i, password);
    }
    if (m_fields.serverText() == account.server && m_fields.userText() == account.user
        && m_fields.storedPassword() == AccountPassword())
        m_fields.setPassword(password);
}

void PasswordKeeper::fallBack(const Result &failure)
{
    // The box goes off on every failure, but the message appears only for the first failure in
    // this object's life.
    m_on = false;
    showOn(false);
    if (m_toldFailure)
        return;
    m_toldFailure = true;
    tell(u"Vantro cannot use the desktop keyring: %1.\nYour passwords are kept in Vantro's settings file "
         "(DES-encrypted) instead. Turn on \"Keep passwords in the desktop keyring\" again once the keyring "
         "can be used."_s.arg(reasonOf(failure)));
}

void PasswordKeeper::tell(const QString &text)
{
    // Said after the answer that brought it has been handled, never from inside it.
    m_boxQueued = true;
    // The zero-delay timer shows the box from the event loop after answered() has returned. Until
    // then m_boxQueued keeps isBusy() true; if finishOne() has already run, settled() is emitted
    // here instead.
    QTimer::singleShot(0, this, [this, text] {
        m_prompts.message(text, std::nullopt, Prompts::Icon::Warning);
        m_boxQueued = false;
        if (!isBusy())
            emit settled();
    });
}

void PasswordKeeper::showOn(bool on)
{
    // setChecked() does not emit clicked, so redrawing the box never calls boxToggled() again.
    m_box.setChecked(on);
}

void PasswordKeeper::start(quint64 ticket, Purpose purpose)
{
    m_purposes.insert(ticket, purpose);
    // The box stays disabled while any request is on its way, so a second move cannot start in the
    // middle of one.
    m_box.setEnabled(false);
}

void PasswordKeeper::finishOne()
{
    // The box is enabled only when a keyring exists and no ticket is left.
    m_box.setEnabled(m_keyring && m_purposes.isEmpty());
    if (!isBusy())
        emit settled();
}
