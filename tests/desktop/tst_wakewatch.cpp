// The watch for sleep and network changes: logind's PrepareForSleep from a small double on a
// private bus that stands in for the system bus, and the rule for the network's reachability.
#include "desktop/WakeWatch.h"
#include "fixtures/SessionBus.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

using Reachability = QNetworkInformation::Reachability;
using Reason = WakeWatch::Reason;

namespace {

// logind as far as the watch cares: the owner of org.freedesktop.login1 sending PrepareForSleep.
class LogindDouble {
public:
    LogindDouble(const QString &address, const QString &connectionName, bool ownsLogind)
        : m_name(connectionName)
        , m_bus(QDBusConnection::connectToBus(address, connectionName))
    {
        if (ownsLogind)
            m_bus.registerService(u"org.freedesktop.login1"_s);
    }
    ~LogindDouble()
    {
        m_bus = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(m_name);
    }
    bool isConnected() const { return m_bus.isConnected(); }
    void prepareForSleep(bool start)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s);
        signal << start;
        m_bus.send(signal);
    }

private:
    QString m_name;
    QDBusConnection m_bus;
};

// Sees PrepareForSleep on the same connection as the watch: once it has, so has the watch.
class SleepSignals : public QObject {
    Q_OBJECT
public:
    SleepSignals()
    {
        QDBusConnection::systemBus().connect(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
            u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s, this, SLOT(onPrepareForSleep(bool)));
    }
signals:
    void seen(bool start);
private slots:
    void onPrepareForSleep(bool start) { emit seen(start); }
};

QList<Reason> reasons(const QSignalSpy &spy)
{
    QList<Reason> list;
    for (const QList<QVariant> &arguments : spy)
        list.append(arguments.at(0).value<Reason>());
    return list;
}

} // namespace

class TestWakeWatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_systemBus.start(&error), qPrintable(error));
    }

    // Going to sleep is no news; waking up is, and only from logind.
    void resumeFromLogind()
    {
        LogindDouble logind(m_systemBus.address(), u"logind"_s, true);
        LogindDouble other(m_systemBus.address(), u"other"_s, false);
        QVERIFY(logind.isConnected() && other.isConnected());
        WakeWatch watch(QDBusConnection::systemBus(), false);
        QVERIFY(watch.watchesSleep());
        QVERIFY(!watch.watchesNetwork());
        QSignalSpy woke(&watch, &WakeWatch::woke);

        logind.prepareForSleep(true);
        other.prepareForSleep(false);
        logind.prepareForSleep(false);
        // Signals keep their order: once the last has come, the others would have.
        QVERIFY(woke.wait(10000));
        QCOMPARE(reasons(woke), QList { Reason::Resumed });
    }

    void networkReachability_data()
    {
        QTest::addColumn<Reachability>("before");
        QTest::addColumn<Reachability>("after");
        QTest::addColumn<bool>("back");
        QTest::newRow("disconnected, then online")
            << Reachability::Disconnected << Reachability::Online << true;
        QTest::newRow("local network only, then online")
            << Reachability::Local << Reachability::Online << true;
        QTest::newRow("online stays online") << Reachability::Online << Reachability::Online << false;
        QTest::newRow("online, then gone") << Reachability::Online << Reachability::Disconnected << false;
        QTest::newRow("disconnected, then a local network")
            << Reachability::Disconnected << Reachability::Local << false;
    }
    void networkReachability()
    {
        QFETCH(Reachability, before);
        QFETCH(Reachability, after);
        QFETCH(bool, back);
        WakeWatch watch(QDBusConnection(QString()), false);
        QSignalSpy woke(&watch, &WakeWatch::woke);
        watch.reachabilityChanged(before);
        woke.clear();
        watch.reachabilityChanged(after);
        QCOMPARE(reasons(woke), back ? QList { Reason::NetworkBack } : QList<Reason>());
    }

    // Resumed while the network is still away: the network's coming back is the one report.
    void resumeWithoutNetworkWaitsForIt()
    {
        LogindDouble logind(m_systemBus.address(), u"logind"_s, true);
        WakeWatch watch(QDBusConnection::systemBus(), false);
        SleepSignals sleep;
        QSignalSpy seen(&sleep, &SleepSignals::seen);
        QSignalSpy woke(&watch, &WakeWatch::woke);
        watch.reachabilityChanged(Reachability::Disconnected);
        logind.prepareForSleep(false);
        QVERIFY(seen.wait(10000));
        // A second resume, after the network came back, is reported; the first one would have
        // come before it.
        watch.reachabilityChanged(Reachability::Online);
        logind.prepareForSleep(false);
        QVERIFY(woke.wait(10000));
        QCOMPARE(reasons(woke), (QList { Reason::NetworkBack, Reason::Resumed }));
    }

    void noSystemBusIsNoFailure()
    {
        WakeWatch watch(QDBusConnection(QString()), false);
        QVERIFY(!watch.watchesSleep());
    }

private:
    SessionBus m_systemBus { QByteArrayLiteral("DBUS_SYSTEM_BUS_ADDRESS") };
};

QTEST_GUILESS_MAIN(TestWakeWatch)
#include "tst_wakewatch.moc"
