// The settings the main window keeps: keys, order, defaults, list sizes, and the survival
// of every value through a real settings file.
#include "RecordingSettingsStore.h"
#include "accounts/PasswordCrypt.h"
#include "accounts/StoredSettings.h"
#include "platform/DesCipher.h"
#include "platform/IniSettingsStore.h"
#include "support/RecordingPrompts.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Drops the 15-character application and section prefix from each recorded key, leaving the key
// alone. The assert only runs in debug builds.
QStringList keys(const QStringList &recorded)
{
    QStringList out;
    for (const QString &r : recorded) {
        Q_ASSERT(r.startsWith(u"Vantro|Startup|"_s));
        out.append(r.mid(15));
    }
    return out;
}

// Gives "stem 0" through "stem n-1", with a blank before the index, as the list items are named.
QStringList listKeys(const QString &stem, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out.append(stem + u' ' + QString::number(i));
    return out;
}

// A cipher, its prompts and the password form, as the main window holds them.
struct Crypt {
    DesCipher cipher;
    RecordingPrompts prompts;
    // The members are declared in this order so that cipher and prompts exist before crypt is
    // constructed from them.
    PasswordCrypt crypt { cipher, prompts };
};

// The values are chosen to be hard to keep: non-ASCII text, NUL and 0xFE bytes in the password, a
// comma in the sound path, empty list entries, and a password holding every byte except 255.
StoredSettings threeAccounts()
{
    StoredSettings s;
    s.server = u"mail.example.org"_s;
    s.user = u"J\u00fcrgen"_s;
    s.pass = "p\x00w\xfe"_ba;
    s.interval = u"10"_s;
    s.soundFile = u"/home/j/Kl\u00e4nge/ding, dong.wav"_s;
    s.startMinimized = 1;
    s.serverList = { u"pop.one.example"_s, QString(), u"\u6771\u4eac.example"_s };
    s.nameList = { u"bob"_s, u"ann"_s, QString() };
    QByteArray all;
    for (int b = 0; b < 255; ++b)
        all.append(char(b));
    s.passList = { all, QByteArray(), "x"_ba };
    return s;
}

} // namespace

// Lets these types be used as QTest columns.
Q_DECLARE_METATYPE(AccountPassword)
Q_DECLARE_METATYPE(std::optional<QPoint>)

using Values = QList<std::pair<QString, QString>>;

class TestStoredSettings : public QObject {
    Q_OBJECT
private slots:
    // load reads PassKeyText before any password. Each list size is read before its items and
    // decides how many items are read: " 2" gives ServerList 0 and 1. Notify, UseKeyring and
    // WindowPos come last.
    void readsInOrder()
    {
        RecordingSettingsStore store;
        store.values = { { u"ServerListSize"_s, u" 2"_s }, { u"NameListSize"_s, u" 1"_s },
            { u"PassListSize"_s, u" 3"_s } };
        Crypt c;
        StoredSettings::load(store, c.crypt);
        const QStringList expected = QStringList { u"PassKeyText"_s, u"Server"_s, u"User"_s, u"Pass"_s,
            u"Interval"_s, u"SoundFile"_s, u"StartMinimized"_s, u"ServerListSize"_s }
            + listKeys(u"ServerList"_s, 2) + QStringList { u"NameListSize"_s } + listKeys(u"NameList"_s, 1)
            + QStringList { u"PassListSize"_s } + listKeys(u"PassList"_s, 3)
            + QStringList { u"Notify"_s, u"UseKeyring"_s, u"WindowPos"_s };
        QCOMPARE(keys(store.reads), expected);
    }

    // save never writes PassKeyText. It writes the list items before the sizes and syncs once.
    // Numbers are written with a leading blank, such as " 3". An empty server entry is written as
    // an empty value.
    void writesInOrder()
    {
        RecordingSettingsStore store;
        Crypt c;
        c.crypt.setKeyText(PasswordCrypt::defaultPassKeyText());
        QVERIFY(StoredSettings::save(store, c.crypt, threeAccounts()));
        const QStringList expected
            = QStringList { u"Server"_s, u"User"_s, u"Pass"_s, u"Interval"_s, u"SoundFile"_s }
            + listKeys(u"ServerList"_s, 3) + listKeys(u"NameList"_s, 3) + listKeys(u"PassList"_s, 3)
            + QStringList { u"NameListSize"_s, u"ServerListSize"_s, u"PassListSize"_s, u"StartMinimized"_s,
                  u"Notify"_s, u"UseKeyring"_s };
        QCOMPARE(keys(store.writes), expected);
        QCOMPARE(store.syncs, 1);
        QCOMPARE(store.values.value(u"ServerListSize"_s), u" 3"_s);
        QCOMPARE(store.values.value(u"NameListSize"_s), u" 3"_s);
        QCOMPARE(store.values.value(u"PassListSize"_s), u" 3"_s);
        QCOMPARE(store.values.value(u"StartMinimized"_s), u" 1"_s);
        QCOMPARE(store.values.value(u"ServerList 1"_s), QString());
        QVERIFY(!store.values.contains(u"PassKeyText"_s));
        // Even the empty password in PassList 1 is stored as whole blocks of 16 upper-case
        // hexadecimal digits.
        for (const QString &key : { u"Pass"_s, u"PassList 0"_s, u"PassList 1"_s })
            QVERIFY(QRegularExpression(u"^([0-9A-F]{16})+$"_s).match(store.values.value(key)).hasMatch());
    }

    void failedSyncIsReported()
    {
        RecordingSettingsStore store;
        store.syncResult = false;
        Crypt c;
        c.crypt.setKeyText(PasswordCrypt::defaultPassKeyText());
        // A failed sync makes save return false.
        QVERIFY(!StoredSettings::save(store, c.crypt, StoredSettings()));
    }

    // With an empty store, load returns the built-in defaults and shows no message.
    void firstRunGivesDefaults()
    {
        RecordingSettingsStore store;
        Crypt c;
        const StoredSettings s = StoredSettings::load(store, c.crypt);
        QCOMPARE(s.server, u"pop.example.com"_s);
        QCOMPARE(s.user, u"UserName"_s);
        QCOMPARE(s.pass, AccountPassword());
        QCOMPARE(s.interval, u"5"_s);
        QCOMPARE(s.soundFile, u"EMail1.wav"_s);
        QCOMPARE(s.startMinimized, std::optional(0));
        QVERIFY(s.serverList.isEmpty() && s.nameList.isEmpty() && s.passList.isEmpty());
        QVERIFY(c.prompts.shown.isEmpty());
    }

    // A list size is read as a number. The blank-before-number form works, a non-number or a
    // negative gives 0, a fraction is cut to whole entries (2.9 gives 2), and anything larger,
    // even an overflowing value, is held at 32767.
    void listSizes_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("entries");
        QTest::newRow("sign-position form") << u" 2"_s << 2;
        QTest::newRow("no number") << u"many"_s << 0;
        QTest::newRow("negative") << u"-4"_s << 0;
        QTest::newRow("fraction counts whole entries") << u"2.9"_s << 2;
        QTest::newRow("huge is bounded") << u"1E9"_s << 32767;
        QTest::newRow("overflow is bounded") << u"1E999"_s << 32767;
    }
    void listSizes()
    {
        QFETCH(QString, size);
        QFETCH(int, entries);
        RecordingSettingsStore store;
        store.values = { { u"NameListSize"_s, size }, { u"NameList 0"_s, u"bob"_s },
            { u"NameList 1"_s, u"ann"_s }, { u"NameList 2"_s, u"left from an earlier run"_s } };
        Crypt c;
        const StoredSettings s = StoredSettings::load(store, c.crypt);
        QCOMPARE(s.nameList.size(), entries);
        if (entries >= 2)
            QCOMPARE(s.nameList.mid(0, 2), (QStringList { u"bob"_s, u"ann"_s }));
    }

    // Each list gets the entries its own size gives; a missing item is an empty entry; a
    // form that cannot be decrypted is kept as it is; nothing is repaired, nobody is told.
    void listsAreReadAsStored()
    {
        RecordingSettingsStore store;
        Crypt c;
        c.crypt.setKeyText(PasswordCrypt::defaultPassKeyText());
        // NameList 1 is missing. PassList 1 is a block the cipher refuses, and PassList 2 has an
        // odd length.
        store.values = {
            { u"ServerListSize"_s, u" 1"_s },
            { u"ServerList 0"_s, u"a"_s },
            { u"NameListSize"_s, u" 3"_s },
            { u"NameList 0"_s, u"bob"_s },
            { u"NameList 2"_s, u"cy"_s },
            { u"PassListSize"_s, u" 3"_s },
            { u"PassList 0"_s, c.crypt.EncryptPass("pw"_ba) },
            { u"PassList 1"_s, u"0123456789ABCDEF"_s },
            { u"PassList 2"_s, u"ABC"_s },
        };
        const StoredSettings s = StoredSettings::load(store, c.crypt);
        QCOMPARE(s.serverList, QStringList { u"a"_s });
        QCOMPARE(s.nameList, (QStringList { u"bob"_s, QString(), u"cy"_s }));
        QCOMPARE(s.passList,
            (QList<AccountPassword> {
                "pw"_ba, AccountPassword::kept(u"0123456789ABCDEF"_s), AccountPassword::kept(u"ABC"_s) }));
        // Only the form the cipher refused is listed; the odd-length one is kept without being
        // named.
        QCOMPARE(s.decryptRefused, QStringList { u"0123456789ABCDEF"_s });
        QVERIFY(c.prompts.shown.isEmpty()); // the window shows one box for all of them
    }

    // Forms that cannot be decrypted are written back exactly as they were read.
    void keptFormsAreWrittenBack()
    {
        RecordingSettingsStore store;
        Crypt c;
        c.crypt.setKeyText(PasswordCrypt::defaultPassKeyText());
        StoredSettings s;
        s.pass = AccountPassword::kept(u"BAB5C5F21DC5439F"_s);
        s.serverList = { u"a"_s, u"b"_s };
        s.nameList = { u"x"_s, u"y"_s };
        // A kept form is written exactly as held, even in lower case, while "pw" is encrypted.
        s.passList = { AccountPassword::kept(u"abc"_s), "pw"_ba };
        QVERIFY(StoredSettings::save(store, c.crypt, s));
        QCOMPARE(store.values.value(u"Pass"_s), u"BAB5C5F21DC5439F"_s);
        QCOMPARE(store.values.value(u"PassList 0"_s), u"abc"_s);
        QCOMPARE(c.crypt.DecryptPass(store.values.value(u"PassList 1"_s)), std::optional("pw"_ba));
    }

    // No PassKeyText is stored, so load decrypts with the default key.
    void currentPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<AccountPassword>("pass");
        QTest::newRow("stored") << u"A2977A3E77A4A723B003378A53E61616"_s << AccountPassword("Secret-42"_ba);
        // Written under the key text "1,2,3": no sentinel under ours; kept as stored.
        QTest::newRow("no sentinel") << u"BAB5C5F21DC5439F"_s << AccountPassword::kept(u"BAB5C5F21DC5439F"_s);
        QTest::newRow("odd") << u"A2F"_s << AccountPassword::kept(u"A2F"_s);
        QTest::newRow("nothing stored") << QString() << AccountPassword();
    }
    void currentPassword()
    {
        QFETCH(QString, stored);
        QFETCH(AccountPassword, pass);
        RecordingSettingsStore store;
        store.values = { { u"Pass"_s, stored } };
        Crypt c;
        QCOMPARE(StoredSettings::load(store, c.crypt).pass, pass);
    }

    // The key text from the store is used for decryption: the same form that has no sentinel under
    // the default key reads as "133" here.
    void keyTextComesFromTheStore()
    {
        RecordingSettingsStore store;
        store.values = { { u"PassKeyText"_s, u"1,2,3"_s }, { u"Pass"_s, u"BAB5C5F21DC5439F"_s } };
        Crypt c;
        QCOMPARE(StoredSettings::load(store, c.crypt).pass, AccountPassword("133"_ba));
    }

    // The value is rounded half to even (0.5 gives 0, 1.5 gives 2). A number outside the accepted
    // values, such as 7, gives no value. A non-number reads as 0.
    void startMinimized_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<int>>("value");
        QTest::newRow("checked as written") << u" 1"_s << std::optional(1);
        QTest::newRow("half to even down") << u"0.5"_s << std::optional(0);
        QTest::newRow("half to even up") << u"1.5"_s << std::optional(2);
        QTest::newRow("not a check value") << u"7"_s << std::optional<int>();
        QTest::newRow("no number") << u"yes"_s << std::optional(0);
    }
    void startMinimized()
    {
        QFETCH(QString, stored);
        QFETCH(std::optional<int>, value);
        RecordingSettingsStore store;
        store.values = { { u"StartMinimized"_s, stored } };
        Crypt c;
        QCOMPARE(StoredSettings::load(store, c.crypt).startMinimized, value);
    }

    // A missing key gives notifications on, the keyring off and no window position. A non-number
    // reads as 0, so "off" and "yes" both give false. A position needs two numbers separated by a
    // comma; blanks and negative values are allowed.
    void ourOwnKeys_data()
    {
        QTest::addColumn<Values>("stored");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<bool>("useKeyring");
        QTest::addColumn<std::optional<QPoint>>("windowPos");
        QTest::newRow("missing: notifications on, keyring off, no place")
            << Values {} << true << false << std::optional<QPoint>();
        QTest::newRow("as written") << Values { { u"Notify"_s, u" 0"_s }, { u"UseKeyring"_s, u" 1"_s },
            { u"WindowPos"_s, u" 311, 220"_s } }
                                    << false << true << std::optional(QPoint(311, 220));
        QTest::newRow("a place left of the first screen")
            << Values { { u"WindowPos"_s, u"-1200,40"_s } } << true << false
            << std::optional(QPoint(-1200, 40));
        QTest::newRow("no numbers: defaults") << Values { { u"Notify"_s, u"off"_s },
            { u"UseKeyring"_s, u"yes"_s }, { u"WindowPos"_s, u"left, top"_s } }
                                              << false << false << std::optional<QPoint>();
        QTest::newRow("one number is no place")
            << Values { { u"WindowPos"_s, u" 311"_s } } << true << false << std::optional<QPoint>();
    }
    void ourOwnKeys()
    {
        QFETCH(Values, stored);
        QFETCH(bool, notify);
        QFETCH(bool, useKeyring);
        QFETCH(std::optional<QPoint>, windowPos);
        RecordingSettingsStore store;
        for (const auto &[key, value] : stored)
            store.values.insert(key, value);
        Crypt c;
        const StoredSettings s = StoredSettings::load(store, c.crypt);
        QCOMPARE(s.notify, notify);
        QCOMPARE(s.useKeyring, useKeyring);
        QCOMPARE(s.windowPos, windowPos);
    }

    // With the keyring on, the stored forms hold nothing of a password the keyring holds. One it
    // does not hold yet stays in the stored form, and so does a form that cannot be decrypted.
    void keyringOnWritesNoPasswordMaterial()
    {
        RecordingSettingsStore store;
        Crypt c;
        c.crypt.setKeyText(PasswordCrypt::defaultPassKeyText());
        StoredSettings s = threeAccounts();
        s.useKeyring = true;
        s.passList[1] = AccountPassword::kept(u"0123456789ABCDEF"_s);
        QStringList asked;
        // Called for the current account and then for each list entry, in order, as user@server
        // with empty parts kept. Here it answers false for kept forms and for the pop.one server.
        s.inKeyring = [&asked](const QString &server, const QString &user, const AccountPassword &password) {
            asked.append(user + u'@' + server);
            return !password.isKept() && server != u"pop.one.example"_s;
        };
        QVERIFY(StoredSettings::save(store, c.crypt, s));
        // The current password is held by the keyring, so nothing of it is stored.
        QCOMPARE(store.values.value(u"Pass"_s), QString());
        QCOMPARE(c.crypt.DecryptPass(store.values.value(u"PassList 0"_s)),
            std::optional(s.passList.at(0).bytes()));
        // A kept form is stored as it was, even with the keyring on.
        QCOMPARE(store.values.value(u"PassList 1"_s), u"0123456789ABCDEF"_s);
        QCOMPARE(store.values.value(u"PassList 2"_s), QString());
        QCOMPARE(asked,
            (QStringList { u"J\u00fcrgen@mail.example.org"_s, u"bob@pop.one.example"_s, u"ann@"_s,
                u"@\u6771\u4eac.example"_s }));
        QCOMPARE(store.values.value(u"UseKeyring"_s), u" 1"_s);
        // No window position was set, so WindowPos is not written.
        QVERIFY(!store.values.contains(u"WindowPos"_s));
        // Read by a version before the keyring: no password, nothing to decrypt.
        QCOMPARE(c.crypt.decryptStored(QString()).password, AccountPassword());
    }

    // Everything written survives a restart exactly, through the real file.
    void survivesRestart()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"Vantro.ini"_s);
        StoredSettings written = threeAccounts();
        written.notify = false;
        written.windowPos = QPoint(-12, 340);
        {
            // This store and its Crypt end with the block, so the second start reads only what the
            // file holds.
            IniSettingsStore store(path, u"Vantro"_s);
            Crypt c;
            StoredSettings::load(store, c.crypt); // sets the key, as at every start
            QVERIFY(StoredSettings::save(store, c.crypt, written));
        }
        IniSettingsStore store(path, u"Vantro"_s);
        Crypt c;
        const StoredSettings read = StoredSettings::load(store, c.crypt);
        QCOMPARE(read.server, written.server);
        QCOMPARE(read.user, written.user);
        QCOMPARE(read.pass, written.pass);
        QCOMPARE(read.interval, written.interval);
        QCOMPARE(read.soundFile, written.soundFile);
        QCOMPARE(read.startMinimized, written.startMinimized);
        QCOMPARE(read.serverList, written.serverList);
        QCOMPARE(read.nameList, written.nameList);
        QCOMPARE(read.passList, written.passList);
        QCOMPARE(read.notify, false);
        // Read back as false because threeAccounts leaves the keyring off.
        QCOMPARE(read.useKeyring, false);
        QCOMPARE(read.windowPos, written.windowPos);
        QVERIFY(c.prompts.shown.isEmpty());
    }
};

// No widgets are needed, so a QCoreApplication suffices.
QTEST_GUILESS_MAIN(TestStoredSettings)
#include "tst_storedsettings.moc"
