// The automatic check countdown: which tick starts a check for a given interval.
#include "app/CheckScheduler.h"

#include <QtTest>

class TestScheduler : public QObject {
    Q_OBJECT
private slots:
    void firstChecks_data()
    {
        QTest::addColumn<double>("interval");
        // Across these rows a check comes every interval × 10 + 1 ticks: 5 gives 51, 10 gives 101
        // and 0.5 gives 6.
        QTest::addColumn<QList<int>>("dueTicks"); // the ticks, counted from 1, that start a check
        QTest::newRow("5 minutes: 51st tick, then 51 later") << 5.0 << QList<int> { 51, 102 };
        QTest::newRow("10 minutes") << 10.0 << QList<int> { 101 };
        QTest::newRow("half a minute: every 6th tick") << 0.5 << QList<int> { 6, 12, 18 };
        QTest::newRow("negative: every tick") << -1.0 << QList<int> { 1, 2, 3 };
        QTest::newRow("zero: never") << 0.0 << QList<int> {};
    }
    void firstChecks()
    {
        QFETCH(double, interval);
        QFETCH(QList<int>, dueTicks);
        CheckScheduler scheduler;
        scheduler.setInterval(interval);
        QList<int> due;
        // Stops at 200 ticks, or once one more due tick than expected has been found.
        for (int tick = 1; tick <= 200 && due.size() < dueTicks.size() + 1; ++tick)
            if (scheduler.tick())
                due.append(tick);
        // Only the expected ticks are compared, so the extra tick the loop may find does no harm.
        QCOMPARE(due.mid(0, dueTicks.size()), dueTicks);
        // With no expected ticks the comparison above passes trivially, so "never" needs its own
        // check.
        if (dueTicks.isEmpty())
            QVERIFY(due.isEmpty());
    }

    void newIntervalRestartsTheCountdown()
    {
        CheckScheduler scheduler;
        scheduler.setInterval(1);
        for (int tick = 0; tick < 8; ++tick)
            QVERIFY(!scheduler.tick());
        // Setting the same interval again starts the countdown anew, even though 8 ticks had
        // already run.
        scheduler.setInterval(1);
        QCOMPARE(scheduler.CheckCountdown(), 1.0);
        for (int tick = 0; tick < 10; ++tick)
            QVERIFY(!scheduler.tick());
        // The check comes on the 11th tick after the reset (1 × 10 + 1); without the reset it
        // would have come 3 ticks after it.
        QVERIFY(scheduler.tick());
    }
};

QTEST_APPLESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
