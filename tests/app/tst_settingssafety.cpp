// Stored settings are never lost through the main window: passwords that cannot be decrypted,
// an interval longer than one can type, a settings path that is no file, and the windows the
// unload must take along.
#include "about/frmAbout.h"
#include "about/frmAboutMore.h"
#include "app/MainWindowRig.h"

#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString listKey(const QString &stem, int i)
{
    return stem + u' ' + QString::number(i);
}

QStringList decryptBoxes(const RecordingPrompts &prompts)
{
    return prompts.texts().filter(QRegularExpression(u"^decrypt failed"_s));
}

} // namespace

class TestSettingsSafety : public QObject {
    Q_OBJECT
private slots:
    // A stored form that cannot be decrypted stays as it is through load and unload, in Pass
    // and in PassList, and all of them are told in one box.
    void undecryptablePasswordsAreKept_data()
    {
        QTest::addColumn<QString>("passKeyText"); // empty: none stored
        QTest::addColumn<QStringList>("forms"); // Pass, then PassList 0 ..
        QTest::addColumn<int>("decryptBoxes");
        QTest::addColumn<QByteArray>("underDefaultKey"); // the password again once the key is back

        const QString pw = MainWindowRig::storedPassword("pw");
        QTest::newRow("changed PassKeyText") << u"1,2,3"_s << QStringList(4, pw) << 1 << "pw"_ba;
        // Forms the cipher refuses: forty entries, one box.
        QTest::newRow("refused by the cipher") << QString()
                                               << QStringList(41, u"0123456789ABCDEF"_s) << 1 << QByteArray();
        QTest::newRow("another key, no sentinel") << QString() << QStringList(3, u"BAEC74E363EDC03E"_s) << 0
                                                  << QByteArray();
        QTest::newRow("hand-edited, odd length") << QString() << QStringList(2, u"A2F"_s) << 0 << QByteArray();
    }
    void undecryptablePasswordsAreKept()
    {
        QFETCH(QString, passKeyText);
        QFETCH(QStringList, forms);
        QFETCH(int, decryptBoxes);
        QFETCH(QByteArray, underDefaultKey);

        MainWindowRig rig;
        const int entries = int(forms.size()) - 1;
        QList<std::pair<QString, QString>> stored { { u"User"_s, u"UserName"_s }, { u"Pass"_s, forms.at(0) },
            { u"ServerListSize"_s, QString::number(entries) }, { u"NameListSize"_s, QString::number(entries) },
            { u"PassListSize"_s, QString::number(entries) } };
        for (int i = 0; i < entries; ++i) {
            stored.append({ listKey(u"ServerList"_s, i), u"pop%1.example"_s.arg(i) });
            stored.append({ listKey(u"NameList"_s, i), u"user%1"_s.arg(i) });
            stored.append({ listKey(u"PassList"_s, i), forms.at(i + 1) });
        }
        if (!passKeyText.isEmpty())
            stored.append({ u"PassKeyText"_s, passKeyText });
        rig.store(stored);

        rig.open();
        QCOMPARE(::decryptBoxes(rig.prompts).size(), decryptBoxes);
        QCOMPARE(rig.ui().Txt_Pass->text(), QString());
        rig.main->close();

        QCOMPARE(rig.read(u"Pass"_s), forms.at(0));
        for (int i = 0; i < entries; ++i)
            QCOMPARE(rig.read(listKey(u"PassList"_s, i)), forms.at(i + 1));

        if (!underDefaultKey.isEmpty()) {
            MainWindowRig::storeInto(rig.iniPath, { { u"PassKeyText"_s, PasswordCrypt::defaultPassKeyText() } });
            MainWindowRig again;
            again.iniPath = rig.iniPath;
            again.open();
            QCOMPARE(again.main->history().password(entries - 1).bytes(), underDefaultKey);
            QCOMPARE(again.ui().Txt_Pass->text(), QString::fromLatin1(underDefaultKey));
        }
    }

    // A new password the user enters for an entry whose stored form was kept takes its place.
    void newPasswordReplacesAKeptForm()
    {
        MainWindowRig rig;
        const QString kept = u"BAEC74E363EDC03E"_s;
        rig.store({ { u"Server"_s, u"mail.example.net"_s }, { u"User"_s, u"bob"_s }, { u"Pass"_s, kept },
            { u"ServerListSize"_s, u" 1"_s }, { u"ServerList 0"_s, u"mail.example.net"_s },
            { u"NameListSize"_s, u" 1"_s }, { u"NameList 0"_s, u"bob"_s }, { u"PassListSize"_s, u" 1"_s },
            { u"PassList 0"_s, kept } });
        rig.open();
        rig.main->show();
        QTest::keyClicks(rig.ui().Txt_Pass, u"fresh"_s);
        rig.main->Butn_Check_Click();
        QCOMPARE(rig.socket.connectCalls, 1);
        rig.socket.accept();
        for (const QByteArray &reply : { "+OK hi\r\n"_ba, "+OK\r\n"_ba, "+OK\r\n"_ba, "+OK 0 0\r\n"_ba })
            rig.socket.feed(reply);
        QTRY_COMPARE(rig.main->history().password(0), AccountPassword("fresh"_ba));
        rig.main->close();

        DesCipher cipher;
        RecordingPrompts quiet;
        PasswordCrypt crypt(cipher, quiet);
        crypt.setKeyText(PasswordCrypt::defaultPassKeyText());
        QCOMPARE(crypt.DecryptPass(rig.read(u"Pass"_s)), std::optional("fresh"_ba));
        QCOMPARE(crypt.DecryptPass(rig.read(u"PassList 0"_s)), std::optional("fresh"_ba));
    }

    // The field takes three typed characters; a longer stored interval is shown, used and
    // written back whole.
    void longStoredIntervalIsKeptWhole_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<double>("countdown");
        QTest::newRow("a day in minutes") << u"1440"_s << 1440.0;
        QTest::newRow("leading zeros") << u"00000000000002"_s << 2.0;
    }
    void longStoredIntervalIsKeptWhole()
    {
        QFETCH(QString, interval);
        QFETCH(double, countdown);
        MainWindowRig rig;
        rig.store({ { u"Interval"_s, interval } });
        rig.open();
        QCOMPARE(rig.ui().Txt_Interval->text(), interval);
        QCOMPARE(rig.main->scheduler().CheckCountdown(), countdown);
        rig.main->close();
        QCOMPARE(rig.read(u"Interval"_s), interval);
    }

    // The second about window goes with the unload; left open it would keep the program alive
    // with no main window.
    void unloadClosesTheSecondAboutWindow()
    {
        MainWindowRig rig;
        rig.open();
        rig.main->show();
        QPointer<frmAboutMore> more;
        QTimer::singleShot(0, rig.main.get(), [&] {
            rig.main->aboutWindow()->butn_more_Click();
            more = rig.main->aboutWindow()->moreWindow();
            rig.main->close(); // while both about windows are open
        });
        rig.main->Butn_About_Click();
        QVERIFY(rig.main->isUnloaded());
        QVERIFY(!rig.main->aboutWindow());
        QVERIFY(!more);
    }

    // Anything but a regular file at the settings path: the user is told, the defaults are
    // used, and the thing at the path is left as it was.
    void settingsPathThatIsNoFile()
    {
        MainWindowRig rig;
        QVERIFY(QDir().mkpath(QFileInfo(rig.iniPath).path()));
        QCOMPARE(::mkfifo(QFile::encodeName(rig.iniPath).constData(), 0600), 0);
        rig.open(); // would hang opening the FIFO
        QCOMPARE(rig.prompts.shown.size(), 1);
        QVERIFY(rig.prompts.shown.constFirst().text.contains(rig.iniPath));
        QCOMPARE(rig.prompts.shown.constFirst().icon, Prompts::Icon::Warning);
        QCOMPARE(rig.ui().Cmb_Name->currentText(), u"UserName"_s);
        rig.main->close();
        const QFileInfo after(rig.iniPath);
        QVERIFY(after.exists() && !after.isFile()); // still the FIFO
    }
};

QTEST_MAIN(TestSettingsSafety)
#include "tst_settingssafety.moc"
