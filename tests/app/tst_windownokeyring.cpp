// Passwords from the main window where the session has no keyring service: the stored choice
// falls back to the DES form and says so once, turning it on is refused, and a password new at
// the end lands in the DES form. A process of its own: libsecret keeps its first session with a
// keyring daemon for the life of the process.
#include "app/MainWindowRig.h"
#include "app/PasswordKeeper.h"
#include "desktop/KeyringPasswords.h"
#include "fixtures/SessionBus.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray decrypted(const QString &stored)
{
    DesCipher cipher;
    RecordingPrompts quiet;
    PasswordCrypt crypt(cipher, quiet);
    crypt.setKeyText(PasswordCrypt::defaultPassKeyText());
    return crypt.DecryptPass(stored).value_or("<not decrypted>");
}

const QString Unavailable = u"Vantro cannot use the desktop keyring: no keyring service is running."_s;

} // namespace

class TestWindowNoKeyring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_bus.start(&error), qPrintable(error));
    }

    // The stored choice is on, the keyring is asked for the shown account's password: said once,
    // the box off, and the check goes on without it.
    void storedChoiceFallsBack()
    {
        MainWindowRig rig;
        rig.store({ { u"Server"_s, u"mail.example.net"_s }, { u"User"_s, u"bob"_s }, { u"Pass"_s, QString() },
            { u"UseKeyring"_s, u" 1"_s } });
        KeyringPasswords keyring;
        rig.keyring = &keyring;
        rig.open();
        QVERIFY(rig.main->passwords().isReading());
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompts.shown.size(), 2, 10000);
        QVERIFY(rig.prompts.texts().at(0).startsWith(Unavailable));
        QCOMPARE(rig.prompts.texts().at(1), u"Password Not Entered!"_s);
        QVERIFY(!rig.ui().chk_keyring->isChecked());
        QVERIFY(rig.ui().chk_keyring->isEnabled());

        rig.ui().Txt_Pass->setText(u"typed-pw"_s);
        rig.main->close();
        QVERIFY(!rig.main->passwordsBusy());
        QCOMPARE(rig.read(u"UseKeyring"_s), u" 0"_s);
        QCOMPARE(decrypted(rig.read(u"Pass"_s)), QByteArray("typed-pw"));
    }

    void turningOnIsRefused()
    {
        MainWindowRig rig;
        rig.store({ { u"Pass"_s, MainWindowRig::storedPassword("pw") } });
        KeyringPasswords keyring;
        rig.keyring = &keyring;
        rig.open();
        rig.ui().chk_keyring->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompts.shown.size(), 1, 10000);
        QCOMPARE(rig.prompts.texts().at(0),
            u"The passwords could not be moved to the desktop keyring: no keyring service is running.\n"
            "They stay in Vantro's settings file (DES-encrypted)."_s);
        QTRY_VERIFY(rig.ui().chk_keyring->isEnabled());
        QVERIFY(!rig.ui().chk_keyring->isChecked());
        rig.main->close();
        QCOMPARE(rig.read(u"UseKeyring"_s), u" 0"_s);
        QCOMPARE(decrypted(rig.read(u"Pass"_s)), QByteArray("pw"));
    }

    // Nothing was missing at load (a version before the keyring stored this password), so the
    // keyring is first needed at the end: the file keeps the password in the DES form.
    void endWithoutKeyringKeepsTheDesForm()
    {
        MainWindowRig rig;
        rig.store({ { u"Pass"_s, MainWindowRig::storedPassword("older-pw") }, { u"UseKeyring"_s, u" 1"_s } });
        KeyringPasswords keyring;
        rig.keyring = &keyring;
        rig.open();
        QVERIFY(!rig.main->passwords().isReading());
        QVERIFY(rig.ui().chk_keyring->isChecked());
        rig.main->close();
        QSignalSpy settled(rig.main.get(), &VantroMain::passwordsSettled);
        QVERIFY(settled.wait(10000));
        QCOMPARE(rig.prompts.texts().size(), 1);
        QVERIFY(rig.prompts.texts().at(0).startsWith(Unavailable));
        QCOMPARE(rig.read(u"UseKeyring"_s), u" 0"_s);
        QCOMPARE(decrypted(rig.read(u"Pass"_s)), QByteArray("older-pw"));
    }

private:
    SessionBus m_bus;
};

QTEST_MAIN(TestWindowNoKeyring)
#include "tst_windownokeyring.moc"
