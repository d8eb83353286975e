/*
 * Reads and writes the main window's settings through a SettingsStore, each key under one
 * application name and section. load sets the cipher key first because every password read after
 * it is decrypted with that key, then reads each value with its default and collects the cipher's
 * refusals for one later message. Lists are numbered items with a separate size key; save writes
 * all items before the sizes. While the keyring is on, a password that inKeyring reports as held
 * is written as an empty value.
 */
#include "accounts/StoredSettings.h"

#include "accounts/AccountHistory.h"
#include "accounts/PasswordCrypt.h"
#include "common/NumericValue.h"
#include "common/Rounding.h"
#include "common/SignForm.h"
#include "platform/SettingsStore.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The one place that names the store's keys.
const QString Application = u"Vantro"_s;
const QString Section = u"Startup"_s;
const QString PassKeyTextKey = u"PassKeyText"_s;
const QString ServerKey = u"Server"_s;
const QString UserKey = u"User"_s;
const QString PassKey = u"Pass"_s;
const QString IntervalKey = u"Interval"_s;
const QString SoundFileKey = u"SoundFile"_s;
const QString StartMinimizedKey = u"StartMinimized"_s;
const QString ServerListKey = u"ServerList"_s;
const QString NameListKey = u"NameList"_s;
const QString PassListKey = u"PassList"_s;
const QString SizeSuffix = u"Size"_s;
const QString NotifyKey = u"Notify"_s;
const QString UseKeyringKey = u"UseKeyring"_s;
const QString WindowPosKey = u"WindowPos"_s;

// A choice stored as a number: 0 is off, any other number on.
bool isOn(const QString &stored)
{
    // Rounded half to even first, so "0.5" counts as off and "1.5" as on.
    return roundHalfEven(numericValue(stored)) != 0;
}

std::optional<QPoint> pointOf(const QString &stored)
{
    // Each coordinate is up to six digits with an optional minus, and spaces are allowed around
    // both numbers. For example, " 10 , -20 " gives (10, -20), and anything else gives no point.
    static const QRegularExpression form(u"^\\s*(-?\\d{1,6})\\s*,\\s*(-?\\d{1,6})\\s*$"_s);
    const QRegularExpressionMatch match = form.match(stored);
    if (!match.hasMatch())
        return std::nullopt;
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

class Reader {
public:
    explicit Reader(SettingsStore &store)
        : m_store(store)
    {
    }

    QString text(const QString &key, const QString &defaultValue)
    {
        return m_store.read(Application, Section, key, defaultValue);
    }

    // Items "stem 0" .. "stem n-1", n from "stemSize".
    QStringList list(const QString &stem)
    {
        const double size = numericValue(text(stem + SizeSuffix, signForm(0)));
        // A size read as "for index 0 to n - 1": whole entries only, and never more than
        // a list can hold, whatever the store says.
        const double bounded
            = std::isnan(size) ? 0 : std::clamp(std::floor(size), 0.0, double(AccountHistory::MaxEntries));
        const auto n = qsizetype(bounded);
        QStringList items;
        items.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            items.append(text(stem + signForm(i), QString()));
        return items;
    }

private:
    SettingsStore &m_store;
};

} // namespace

StoredSettings StoredSettings::load(SettingsStore &store, PasswordCrypt &crypt)
{
    Reader read(store);
    StoredSettings s;
    // Set before any password is read, since every decryption below uses this key.
    crypt.setKeyText(read.text(PassKeyTextKey, PasswordCrypt::defaultPassKeyText()));
    s.server = read.text(ServerKey, defaultServer());
    s.user = read.text(UserKey, u"UserName"_s);
    auto decrypt = [&crypt, &s](const QString &stored) {
        PasswordCrypt::Decrypted decrypted = crypt.decryptStored(stored);
        // Only cipher refusals are collected; odd-length forms and forms without a sentinel are
        // kept silently.
        if (!decrypted.refused.isEmpty())
            s.decryptRefused.append(decrypted.refused);
        return decrypted.password;
    };
    s.pass = decrypt(read.text(PassKey, QString()));
    s.interval = read.text(IntervalKey, u"5"_s);
    s.soundFile = read.text(SoundFileKey, u"EMail1.wav"_s);
    const double checkValue = roundHalfEven(numericValue(read.text(StartMinimizedKey, u"0"_s)));
    // For example, 2.5 rounds to 2 and is taken, while 3 leaves the choice unset, so the check box
    // keeps its state.
    if (checkValue == 0 || checkValue == 1 || checkValue == 2)
        s.startMinimized = int(checkValue);
    s.serverList = read.list(ServerListKey);
    s.nameList = read.list(NameListKey);
    const QStringList storedPasswords = read.list(PassListKey);
    s.passList.reserve(storedPasswords.size());
    for (const QString &stored : storedPasswords)
        s.passList.append(decrypt(stored));
    s.notify = isOn(read.text(NotifyKey, signForm(1)));
    s.useKeyring = isOn(read.text(UseKeyringKey, signForm(0)));
    s.windowPos = pointOf(read.text(WindowPosKey, QString()));
    return s;
}

bool StoredSettings::save(SettingsStore &store, PasswordCrypt &crypt, const StoredSettings &s)
{
    auto write = [&store](const QString &key, const QString &value) {
        store.write(Application, Section, key, value);
    };
    // With the keyring on, nothing of a password it holds is written.
    auto storedForm
        = [&crypt, &s](const QString &server, const QString &user, const AccountPassword &password) {
              // When inKeyring is unset, nothing counts as held, so every password is written in
              // its stored form.
              const bool held = s.useKeyring && s.inKeyring && s.inKeyring(server, user, password);
              return held ? QString() : crypt.storedForm(password);
          };
    write(ServerKey, s.server);
    write(UserKey, s.user);
    write(PassKey, storedForm(s.server, s.user, s.pass));
    write(IntervalKey, s.interval);
    write(SoundFileKey, s.soundFile);
    for (qsizetype i = 0; i < s.serverList.size(); ++i)
        write(ServerListKey + signForm(i), s.serverList.at(i));
    for (qsizetype i = 0; i < s.nameList.size(); ++i)
        write(NameListKey + signForm(i), s.nameList.at(i));
    for (qsizetype i = 0; i < s.passList.size(); ++i)
        write(PassListKey + signForm(i),
            storedForm(s.serverList.value(i), s.nameList.value(i), s.passList.at(i)));
    // Each size is the list's own length, so lists of different lengths are stored as they are.
    write(NameListKey + SizeSuffix, signForm(s.nameList.size()));
    write(ServerListKey + SizeSuffix, signForm(s.serverList.size()));
    write(PassListKey + SizeSuffix, signForm(s.passList.size()));
    write(StartMinimizedKey, signForm(s.startMinimized.value_or(0)));
    write(NotifyKey, signForm(s.notify ? 1 : 0));
    write(UseKeyringKey, signForm(s.useKeyring ? 1 : 0));
    // With no position, the key is left as the store already has it.
    if (s.windowPos)
        write(WindowPosKey, signForm(s.windowPos->x()) + u',' + signForm(s.windowPos->y()));
    // Only the store's sync() decides the result; the individual writes report nothing.
    return store.sync();
}
