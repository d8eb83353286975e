// The program with windows, started and ended in process: an end that comes while a start-up
// box is open writes nothing and really ends; the session manager's save request writes and
// ends nothing.
#include "app/MainWindowControls.h"
#include "app/MainWindowRig.h"
#include "app/WindowProgram.h"

#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

class TestWindowProgram : public QObject {
    Q_OBJECT

    // An account, a history and a stored password the cipher refuses: the start opens a box.
    static void storeAccountWithAnUnreadablePassword(MainWindowRig &rig)
    {
        rig.store({ { u"Server"_s, u"mail.example.net"_s }, { u"User"_s, u"bob"_s },
            { u"Pass"_s, u"0123456789ABCDEF"_s }, { u"Interval"_s, u"7"_s }, { u"ServerListSize"_s, u" 2"_s },
            { u"ServerList 0"_s, u"mail.example.net"_s }, { u"ServerList 1"_s, u"pop.example.org"_s },
            { u"NameListSize"_s, u" 2"_s }, { u"NameList 0"_s, u"bob"_s }, { u"NameList 1"_s, u"ann"_s },
            { u"PassListSize"_s, u" 2"_s }, { u"PassList 0"_s, u"0123456789ABCDEF"_s },
            { u"PassList 1"_s, MainWindowRig::storedPassword("pa") } });
    }

private slots:
    void endWhileAStartUpBoxIsOpen_data()
    {
        QTest::addColumn<bool>("saveRequestFirst");
        QTest::addColumn<int>("signalNumber"); // 0: the application's Quit event instead
        QTest::newRow("SIGTERM") << false << SIGTERM;
        QTest::newRow("Ctrl+C") << false << SIGINT;
        QTest::newRow("hang-up") << false << SIGHUP;
        // A logout: the session manager asks to save, then its end of the session sends Quit.
        QTest::newRow("logout") << true << 0;
    }
    void endWhileAStartUpBoxIsOpen()
    {
        QFETCH(bool, saveRequestFirst);
        QFETCH(int, signalNumber);
        MainWindowRig rig;
        storeAccountWithAnUnreadablePassword(rig);
        const QByteArray before = rig.fileBytes();

        int quits = 0;
        WindowProgram program(rig.services(), [&] { ++quits; });
        // The box's own event loop runs while it is open: that is where the signal arrives.
        rig.prompts.whileOpen = [&](const RecordingPrompts::Shown &) {
            if (saveRequestFirst)
                program.commitData();
            if (signalNumber != 0) {
                ::raise(signalNumber);
            } else {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            }
            QVERIFY(QTest::qWaitFor([&] { return quits > 0; }, 10000));
        };
        QVERIFY(!program.start()); // the caller then never enters the event loop
        QCOMPARE(quits, 1);
        QVERIFY(program.hasEnded());
        QVERIFY(program.main().isUnloaded());
        QCOMPARE(rig.prompts.shown.size(), 1); // no second box after the end
        QVERIFY(rig.prompts.shown.constFirst().text.startsWith(u"decrypt failed "_s));
        QCOMPARE(rig.fileBytes(), before); // nothing written over the stored file
        QCOMPARE(rig.socket.connectCalls, 0); // and no check started

        QCoreApplication::sendPostedEvents(); // the unload's queued end finds it ended already
        QCOMPARE(quits, 1);
    }

    void saveRequestWritesAndGoesOn()
    {
        MainWindowRig rig;
        int quits = 0;
        WindowProgram program(rig.services(), [&] { ++quits; });
        QVERIFY(program.start());
        const MainWindowControls ui(program.main());
        ui.Cmb_Name->lineEdit()->selectAll();
        QTest::keyClicks(ui.Cmb_Name->lineEdit(), u"ann"_s);

        program.commitData();
        QCOMPARE(rig.read(u"User"_s), u"ann"_s);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(quits, 0);
        QVERIFY(!program.main().isUnloaded());
        QVERIFY(program.main().isVisible());

        // Typed after the save: the end writes again, and ends.
        ui.Txt_Interval->setText(u"9"_s);
        ::raise(SIGTERM);
        QTRY_COMPARE(quits, 1);
        QCOMPARE(rig.read(u"Interval"_s), u"9"_s);
    }
};

QTEST_MAIN(TestWindowProgram)
#include "tst_windowprogram.moc"
