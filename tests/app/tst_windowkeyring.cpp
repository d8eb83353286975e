// Passwords in the desktop keyring from the main window, against a real Secret Service
// (gnome-keyring-daemon on a private session bus): moved there, read back after a restart for the
// first check, moved back to the DES form, a new password stored at the end, and a locked keyring
// that is said once and loses nothing.
#include "app/MainWindowRig.h"
#include "app/PasswordKeeper.h"
#include "desktop/KeyringPasswords.h"
#include "fixtures/KeyringDaemon.h"
#include "fixtures/SessionBus.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

using Account = KeyringPasswords::Account;
using Outcome = KeyringPasswords::Outcome;
using Result = KeyringPasswords::Result;

namespace {

const Account Bob { u"mail.example.net"_s, u"bob"_s };
const Account Ann { u"pop.example.org"_s, u"ann"_s };

// The keyring's own answer for one account, asked apart from the window.
Result inKeyring(const Account &account)
{
    KeyringPasswords keyring;
    QSignalSpy finished(&keyring, &KeyringPasswords::finished);
    keyring.readAll({ account });
    if (!finished.wait(20000))
        return {};
    return finished.first().at(2).value<QList<Result>>().value(0);
}

bool putInKeyring(const Account &account, const QByteArray &password)
{
    KeyringPasswords keyring;
    QSignalSpy finished(&keyring, &KeyringPasswords::finished);
    keyring.storeAll({ { account, password } });
    return finished.wait(20000)
        && finished.first().at(2).value<QList<Result>>().value(0).outcome == Outcome::Done;
}

void clearKeyring()
{
    KeyringPasswords keyring;
    QSignalSpy finished(&keyring, &KeyringPasswords::finished);
    keyring.removeAll({ Bob, Ann });
    finished.wait(20000);
}

QByteArray decrypted(const QString &stored)
{
    DesCipher cipher;
    RecordingPrompts quiet;
    PasswordCrypt crypt(cipher, quiet);
    crypt.setKeyText(PasswordCrypt::defaultPassKeyText());
    return crypt.DecryptPass(stored).value_or("<not decrypted>");
}

// Bob is shown; the history holds Bob and Ann.
void storeTwoAccounts(
    MainWindowRig &rig, bool useKeyring, const QByteArray &bobPassword, const QByteArray &annPassword)
{
    auto form = [useKeyring](const QByteArray &password) {
        return useKeyring && password.isEmpty() ? QString() : MainWindowRig::storedPassword(password);
    };
    rig.store({ { u"Server"_s, Bob.server }, { u"User"_s, Bob.user }, { u"Pass"_s, form(bobPassword) },
        { u"ServerListSize"_s, u" 2"_s }, { u"ServerList 0"_s, Bob.server },
        { u"ServerList 1"_s, Ann.server }, { u"NameListSize"_s, u" 2"_s }, { u"NameList 0"_s, Bob.user },
        { u"NameList 1"_s, Ann.user }, { u"PassListSize"_s, u" 2"_s }, { u"PassList 0"_s, form(bobPassword) },
        { u"PassList 1"_s, form(annPassword) }, { u"UseKeyring"_s, useKeyring ? u" 1"_s : u" 0"_s } });
}

} // namespace

class TestWindowKeyring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_bus.start(&error), qPrintable(error));
        QVERIFY2(m_daemon.start(&error), qPrintable(error));
    }

    void cleanup() { clearKeyring(); }

    void intoTheKeyringAndBack()
    {
        MainWindowRig rig;
        storeTwoAccounts(rig, false, "b0b-pw", "ann-pw");
        KeyringPasswords keyring;
        rig.keyring = &keyring;
        rig.open();
        rig.main->check().cancelClicked(); // the load's check: not wanted here
        QCheckBox *box = rig.ui().chk_keyring;
        QVERIFY(box->isEnabled() && !box->isChecked());

        // On: shown once the keyring holds every password.
        box->click();
        QVERIFY(!box->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(box->isChecked() && box->isEnabled(), 20000);
        QCOMPARE(inKeyring(Bob).password, QByteArray("b0b-pw"));
        QCOMPARE(inKeyring(Ann).password, QByteArray("ann-pw"));
        rig.main->close();
        QVERIFY(!rig.main->passwordsBusy()); // nothing new for the keyring at the end
        for (const QString &key : { u"Pass"_s, u"PassList 0"_s, u"PassList 1"_s })
            QCOMPARE(rig.read(key), QString());
        QCOMPARE(rig.read(u"UseKeyring"_s), u" 1"_s);

        // A restart: the first check waits for the keyring and goes with its password.
        MainWindowRig again;
        again.iniPath = rig.iniPath;
        again.keyring = &keyring;
        again.open();
        QVERIFY(again.main->passwords().isReading());
        QCOMPARE(again.socket.connectCalls, 0);
        QTRY_COMPARE_WITH_TIMEOUT(again.socket.connectCalls, 1, 20000);
        QCOMPARE(again.ui().Txt_Pass->text(), u"b0b-pw"_s);
        QCOMPARE(again.main->history().password(1), AccountPassword("ann-pw"));
        again.socket.accept();
        again.socket.feed("+OK hi\r\n");
        again.socket.feed("+OK\r\n");
        QCOMPARE(again.socket.sent.constLast(), QByteArray("pass b0b-pw\r\n"));
        again.main->check().cancelClicked();

        // Off: the DES forms are written at once, then the keyring lets go.
        again.ui().chk_keyring->click();
        QCOMPARE(again.read(u"UseKeyring"_s), u" 0"_s);
        QCOMPARE(decrypted(again.read(u"Pass"_s)), QByteArray("b0b-pw"));
        QCOMPARE(decrypted(again.read(u"PassList 0"_s)), QByteArray("b0b-pw"));
        QCOMPARE(decrypted(again.read(u"PassList 1"_s)), QByteArray("ann-pw"));
        QTRY_VERIFY_WITH_TIMEOUT(again.ui().chk_keyring->isEnabled(), 20000);
        QVERIFY(!again.ui().chk_keyring->isChecked());
        QCOMPARE(inKeyring(Bob).outcome, Outcome::NotFound);
        QCOMPARE(inKeyring(Ann).outcome, Outcome::NotFound);
        QVERIFY(again.prompts.shown.isEmpty());
    }

    // A password typed while the keyring is on: the end writes it in the DES form first, the
    // keyring takes it, and then the file holds nothing of it.
    void newPasswordAtTheEnd()
    {
        MainWindowRig rig;
        storeTwoAccounts(rig, true, "b0b-pw", QByteArray());
        KeyringPasswords keyring;
        rig.keyring = &keyring;
        rig.open();
        // Ann's is missing: the keyring is asked (it holds none), then the load's check runs.
        QTRY_COMPARE_WITH_TIMEOUT(rig.socket.connectCalls, 1, 20000);
        rig.main->check().cancelClicked();
        rig.ui().Txt_Pass->selectAll();
        QTest::keyClicks(rig.ui().Txt_Pass, u"typed-pw"_s);
        rig.main->close();
        QCOMPARE(decrypted(rig.read(u"Pass"_s)), QByteArray("typed-pw")); // until the keyring holds it
        QVERIFY(rig.main->passwordsBusy());
        QSignalSpy settled(rig.main.get(), &VantroMain::passwordsSettled);
        QVERIFY(settled.wait(20000));
        QCOMPARE(rig.read(u"Pass"_s), QString());
        QCOMPARE(rig.read(u"UseKeyring"_s), u" 1"_s);
        QCOMPARE(inKeyring(Bob).password, QByteArray("typed-pw"));
    }

    // Locked and not opened: said once, the DES form from then on, and the keyring's copy stays
    // there for the day it opens again.
    void lockedKeyring()
    {
        QVERIFY(putInKeyring(Bob, "b0b-pw"));
        QVERIFY(putInKeyring(Ann, "ann-pw"));
        QString error;
        QVERIFY2(m_daemon.lockDefault(&error), qPrintable(error));
        MainWindowRig rig;
        storeTwoAccounts(rig, true, QByteArray(), QByteArray());
        KeyringPasswords keyring;
        rig.keyring = &keyring;
        rig.open();
        QVERIFY(rig.main->passwords().isReading());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.main->passwords().isReading(), 20000);
        QTRY_COMPARE(rig.prompts.shown.size(), 2); // the keyring's box, then the check's
        QVERIFY(rig.prompts.texts().at(0).startsWith(
            u"Vantro cannot use the desktop keyring: the keyring is locked or refused access."_s));
        QCOMPARE(rig.prompts.texts().at(1), u"Password Not Entered!"_s);
        QVERIFY(!rig.ui().chk_keyring->isChecked());

        // Turned on while still locked: refused, and said.
        rig.ui().Txt_Pass->setText(u"new-pw"_s);
        rig.ui().chk_keyring->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompts.shown.size(), 3, 20000);
        QVERIFY(rig.prompts.texts().at(2).startsWith(
            u"The passwords could not be moved to the desktop keyring"_s));
        QVERIFY(!rig.ui().chk_keyring->isChecked());
        rig.main->close();
        QVERIFY(!rig.main->passwordsBusy());
        QCOMPARE(rig.read(u"UseKeyring"_s), u" 0"_s);
        QCOMPARE(decrypted(rig.read(u"Pass"_s)), QByteArray("new-pw"));
        QCOMPARE(decrypted(rig.read(u"PassList 0"_s)), QByteArray());

        // Opened again and turned on: what only the keyring held comes back where none is known.
        QVERIFY2(m_daemon.unlockDefault(&error), qPrintable(error));
        QCOMPARE(inKeyring(Bob).password, QByteArray("b0b-pw"));
        QCOMPARE(inKeyring(Ann).password, QByteArray("ann-pw"));
        MainWindowRig again;
        again.iniPath = rig.iniPath;
        again.keyring = &keyring;
        again.open();
        again.main->check().cancelClicked();
        again.ui().chk_keyring->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            again.ui().chk_keyring->isChecked() && again.ui().chk_keyring->isEnabled(), 20000);
        QCOMPARE(again.ui().Txt_Pass->text(), u"new-pw"_s); // the newer one, stored in the keyring
        QCOMPARE(inKeyring(Bob).password, QByteArray("new-pw"));
        QCOMPARE(again.main->history().password(1), AccountPassword("ann-pw"));
    }

private:
    SessionBus m_bus;
    KeyringDaemon m_daemon;
};

QTEST_MAIN(TestWindowKeyring)
#include "tst_windowkeyring.moc"
