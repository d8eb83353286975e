// The program ends after the main window's unload, but not while a preview or finger window
// the user still reads is open.
#include "app/ProgramLifetime.h"

#include <QPointer>
#include <QWidget>
#include <QtTest>

class TestProgramLifetime : public QObject {
    Q_OBJECT
private slots:
    void endsAtOnceWhenNothingElseIsOpen()
    {
        int quits = 0;
        ProgramLifetime lifetime([&] { ++quits; });
        QWidget hiddenMain; // the main window, hidden by its unload
        lifetime.mainUnloaded();
        QCOMPARE(quits, 1);
    }

    void waitsForTheLastOpenWindow()
    {
        int quits = 0;
        ProgramLifetime lifetime([&] { ++quits; });
        auto *preview = new QWidget;
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->show();
        auto *owner = new QWidget; // a finger window owned by the (hidden) main window still counts
        auto *finger = new QWidget(owner, Qt::Window);
        finger->setAttribute(Qt::WA_DeleteOnClose);
        finger->show();
        auto *clip = new QWidget; // windows that never keep a program alive do not count
        clip->setAttribute(Qt::WA_QuitOnClose, false);
        clip->show();

        lifetime.mainUnloaded();
        QCOMPARE(quits, 0);
        const QPointer<QWidget> closing = preview;
        preview->close();
        QTRY_VERIFY(!closing);
        QCoreApplication::sendPostedEvents(); // the look at the windows left, queued on the deletion
        QCOMPARE(quits, 0);
        finger->close();
        QTRY_COMPARE(quits, 1);
        delete owner;
        delete clip;
    }

    void windowsClosingBeforeTheUnloadDoNotEndTheProgram()
    {
        int quits = 0;
        ProgramLifetime lifetime([&] { ++quits; });
        auto *preview = new QWidget;
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->show();
        const QPointer<QWidget> closing = preview;
        preview->close();
        QTRY_VERIFY(!closing);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(quits, 0);
    }
};

QTEST_MAIN(TestProgramLifetime)
#include "tst_programlifetime.moc"
