// Trusting a certificate from the window: the question, the pin in the settings file, the check
// that follows at once, a different certificate asking again, and the pin forgotten with the
// last account of its host. Against a real Dovecot with self-signed certificates.
#include "app/MainWindowControls.h"
#include "app/VantroMain.h"
#include "fixtures/DovecotServer.h"
#include "fixtures/TestCertificates.h"
#include "platform/CertificatePins.h"
#include "platform/IniSettingsStore.h"
#include "platform/ShellOpener.h"
#include "platform/TcpSocketControl.h"
#include "support/RecordingPrompts.h"
#include "tray/RecordingMediaPlayer.h"
#include "tray/RecordingTrayShell.h"

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Opens nothing, so any link the window follows during the test stays inside the test.
class NoShell final : public ShellOpener {
protected:
    void openUrl(QObject *, const QUrl &) override { }
};

} // namespace

class TestCertificateTrust : public QObject {
    Q_OBJECT

    struct Window {
        // Members are built in declaration order: the settings file lies in this folder, and the
        // pins work through the settings, so each comes after what it uses.
        QTemporaryDir home;
        TcpSocketControl socket;
        RecordingPrompts prompts;
        RecordingTrayShell trayShell;
        RecordingMediaPlayer player;
        NoShell shell;
        IniSettingsStore settings { home.filePath(u"Vantro/Vantro.ini"_s), u"Vantro"_s };
        CertificatePins pins { settings };
        // Declared last, so the window is destroyed first, while the services it was given still
        // exist.
        std::unique_ptr<VantroMain> main;

        Window()
        {
            // The socket gets the stored fingerprint for a host:port through this lambda; once the
            // pin is forgotten, pinFor gives an empty QByteArray, as the end of the first test
            // checks.
            socket.setCertificatePins([this](const QString &hostPort) { return pins.pinFor(hostPort); });
            main = std::make_unique<VantroMain>(
                MainServices { socket, prompts, settings, trayShell, player, nullptr, shell, nullptr, 79, &pins });
            main->load();
            main->show();
        }
        QString status() const { return MainWindowControls(*main).Txt_lastStatus->text(); }
        // Yes/no prompts are recorded in the same list, so only certificate questions are counted;
        // each bool adds 0 or 1.
        int certificateQuestions() const
        {
            int n = 0;
            for (const RecordingPrompts::Shown &shown : prompts.shown)
                n += shown.kind == RecordingPrompts::Shown::Certificate;
            return n;
        }
        void typeAccount(const QString &server)
        {
            const MainWindowControls ui(*main);
            ui.Cmb_Server->lineEdit()->setText(server);
            ui.Cmb_Name->lineEdit()->setText(u"bob"_s);
            ui.Txt_Pass->setText(u"s3cret"_s);
        }
    };

private slots:
    void trustAskAgainAndForget()
    {
        TestCertificates certificates;
        QString error;
        QVERIFY2(certificates.create(&error), qPrintable(error));
        DovecotServer dovecot;
        dovecot.addUser(u"bob"_s, "s3cret");
        dovecot.setTlsCertificate(certificates.certificateFile(TestCertificates::SelfSigned),
                                  certificates.keyFile(TestCertificates::SelfSigned));
        QVERIFY2(dovecot.start(&error), qPrintable(error));
        // One delivered message gives the " 1 New Message(s),  1 Total." status expected after the
        // trusted check.
        QVERIFY(dovecot.deliver(u"bob"_s, "From: a@example.org\r\nSubject: one\r\n\r\nx\r\n"));
        const QString server = u"pop3s://127.0.0.1:"_s + QString::number(dovecot.pop3sPort());
        // The pins are keyed by host and port without the scheme, and the question must name the
        // same text.
        const QString hostPort = u"127.0.0.1:"_s + QString::number(dovecot.pop3sPort());

        Window w;
        w.typeAccount(server);
        const QAction *padlock = w.main->findChild<QAction *>(u"securityMark"_s);
        QVERIFY(padlock);
        QVERIFY(padlock->toolTip().startsWith(u"Secure"_s));

        // Not trusted: the check fails, the question comes after it, the pin is stored on "trust",
        // and the check runs again at once and succeeds.
        w.prompts.trustAnswers = { true };
        // The check runs asynchronously; QTRY polls with the event loop running, for up to 20
        // seconds, while the TLS handshake and the retry complete.
        w.main->Butn_Check_Click();
        QTRY_COMPARE_WITH_TIMEOUT(w.certificateQuestions(), 1, 20000);
        // No other prompt has been shown yet, so the first recorded one is the certificate
        // question.
        const QString question = w.prompts.shown.constFirst().text;
        QVERIFY(question.contains(hostPort));
        QVERIFY(question.contains(u"self-signed"_s, Qt::CaseInsensitive));
        QVERIFY(question.contains(u"SHA-256: "_s));
        // Answering trust stores the server's fingerprint before the repeated check finishes.
        QCOMPARE(w.pins.pinFor(hostPort), certificates.fingerprint(TestCertificates::SelfSigned));
        QTRY_COMPARE_WITH_TIMEOUT(w.status(), u" 1 New Message(s),  1 Total."_s, 20000);
        IniSettingsStore onDisk(w.home.filePath(u"Vantro/Vantro.ini"_s), u"Vantro"_s);
        // A second store reading the same file shows that the pin reached the disk, not only the
        // store in memory.
        QVERIFY(!onDisk.keys(u"Vantro"_s, u"TrustedCertificates"_s).isEmpty()); // written at once

        // Another self-signed certificate on the same port asks again and never replaces the pin.
        QVERIFY2(dovecot.restartWithCertificate(certificates.certificateFile(TestCertificates::SelfSignedOther),
                                                certificates.keyFile(TestCertificates::SelfSignedOther), &error),
                 qPrintable(error));
        // A different fingerprint on the same host:port is asked about again; answering No leaves
        // the first pin in place.
        w.prompts.trustAnswers = { false };
        w.main->Butn_Check_Click();
        QTRY_COMPARE_WITH_TIMEOUT(w.certificateQuestions(), 2, 20000);
        QCOMPARE(w.status(), u"Certificate Not Trusted"_s);
        QCOMPARE(w.pins.pinFor(hostPort), certificates.fingerprint(TestCertificates::SelfSigned));

        // Removing the host's only account forgets its pins.
        w.prompts.yesNoAnswers = { true };
        QTest::mouseClick(MainWindowControls(*w.main).butn_remove, Qt::LeftButton);
        QCOMPARE(w.prompts.texts().constLast(), u"Item Removed"_s);
        QCOMPARE(w.main->history().serverCount(), 0);
        QCOMPARE(w.pins.pinFor(hostPort), QByteArray());
    }

    // Rows with no scheme, with or without a port, count as not secure; the pop3s and pop3 schemes
    // count as secure, the latter named STLS and given a bracketed IPv6 host.
    void padlockFollowsTheServerText_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("secure");
        QTest::newRow("plain host") << u"pop.example.com"_s << false;
        QTest::newRow("plain host and port") << u"pop.example.com:1110"_s << false;
        QTest::newRow("implicit TLS") << u"pop3s://pop.example.com"_s << true;
        QTest::newRow("STLS") << u"pop3://[::1]:110"_s << true;
    }
    void padlockFollowsTheServerText()
    {
        QFETCH(QString, server);
        QFETCH(bool, secure);
        // No server is started and no check is run; only the padlock's tooltip is read.
        Window w;
        w.typeAccount(server);
        const QAction *padlock = w.main->findChild<QAction *>(u"securityMark"_s);
        // Checking both prefixes makes sure the tooltip says exactly one of them, not neither.
        QCOMPARE(padlock->toolTip().startsWith(u"Secure"_s), secure);
        QCOMPARE(padlock->toolTip().startsWith(u"Not secure"_s), !secure);
    }
};

QTEST_MAIN(TestCertificateTrust)
#include "tst_certificatetrust.moc"
