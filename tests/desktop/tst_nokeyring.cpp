// Passwords where the session has no keyring service: every operation answers "unavailable" at
// once, so the caller can say so once and keep the stored form. A process of its own, because
// libsecret keeps its first session with a keyring daemon for the life of the process.
#include "desktop/KeyringPasswords.h"
#include "fixtures/SessionBus.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

using Outcome = KeyringPasswords::Outcome;
using Result = KeyringPasswords::Result;

class TestNoKeyring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_bus.start(&error), qPrintable(error));
    }

    void everyOperationIsUnavailable_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("store") << int(KeyringPasswords::Operation::Store);
        QTest::newRow("read") << int(KeyringPasswords::Operation::Read);
        QTest::newRow("remove") << int(KeyringPasswords::Operation::Remove);
    }
    void everyOperationIsUnavailable()
    {
        QFETCH(int, operation);
        const KeyringPasswords::Account one { u"pop.example.org"_s, u"demo"_s };
        const KeyringPasswords::Account two { u"pop.example.org"_s, u"other"_s };
        KeyringPasswords keyring;
        QSignalSpy finished(&keyring, &KeyringPasswords::finished);
        QElapsedTimer timer;
        timer.start();
        quint64 ticket = 0;
        switch (KeyringPasswords::Operation(operation)) {
        case KeyringPasswords::Operation::Store:
            ticket = keyring.storeAll({ { one, "x" }, { two, "y" } });
            break;
        case KeyringPasswords::Operation::Read:
            ticket = keyring.readAll({ one, two });
            break;
        case KeyringPasswords::Operation::Remove:
            ticket = keyring.removeAll({ one, two });
            break;
        }
        QVERIFY(finished.isEmpty()); // answered from the event loop, never from inside the call
        QVERIFY(finished.wait(10000));
        // Told at once, not after a D-Bus time-out.
        QCOMPARE_LT(timer.elapsed(), 5000);
        QCOMPARE(finished.first().at(0).toULongLong(), ticket);
        QCOMPARE(finished.first().at(1).value<KeyringPasswords::Operation>(),
            KeyringPasswords::Operation(operation));
        const auto results = finished.first().at(2).value<QList<Result>>();
        QCOMPARE(results.size(), 2);
        for (const Result &result : results) {
            QCOMPARE(result.outcome, Outcome::Unavailable);
            QVERIFY(result.password.isEmpty());
        }
        QCOMPARE(results.at(1).account.user, two.user);
    }

private:
    SessionBus m_bus;
};

QTEST_GUILESS_MAIN(TestNoKeyring)
#include "tst_nokeyring.moc"
