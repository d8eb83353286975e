// SIGTERM, SIGINT and SIGHUP (the end of a login session) turned into a Qt signal on the UI
// thread, so the program can end through its normal unload (a signal handler itself may do
// almost nothing).
#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};
