// A player that only writes down what it is told, in order, for alert tests.
#pragma once

#include "platform/MediaPlayer.h"

#include <QStringList>

// Each setter stores its value and appends "Name=value" to log in call order. Getters return the
// stored value and log nothing. setCommand only logs, and no command changes any state, so tests
// compare log against the exact sequence they expect.
class RecordingMediaPlayer final : public MediaPlayer {
public:
    QString DeviceType() const override { return m_deviceType; }
    void setDeviceType(const QString &deviceType) override
    {
        m_deviceType = deviceType;
        log.append(QStringLiteral("DeviceType=") + deviceType);
    }
    QString FileName() const override { return m_fileName; }
    void setFileName(const QString &fileName) override
    {
        m_fileName = fileName;
        log.append(QStringLiteral("FileName=") + fileName);
    }
    // Commands such as "Open" or "Close" appear in log as "Command=Open" and leave every property
    // as it was.
    void setCommand(const QString &command) override { log.append(QStringLiteral("Command=") + command); }
    bool Notify() const override { return m_notify; }
    void setNotify(bool notify) override
    {
        m_notify = notify;
        log.append(QStringLiteral("Notify=") + (notify ? QStringLiteral("true") : QStringLiteral("false")));
    }
    bool Wait() const override { return m_wait; }
    void setWait(bool wait) override
    {
        m_wait = wait;
        log.append(QStringLiteral("Wait=") + (wait ? QStringLiteral("true") : QStringLiteral("false")));
    }
    bool Shareable() const override { return m_shareable; }
    void setShareable(bool shareable) override
    {
        m_shareable = shareable;
        log.append(
            QStringLiteral("Shareable=") + (shareable ? QStringLiteral("true") : QStringLiteral("false")));
    }

    QStringList log;

private:
    // Starting values a fresh player reports before anything is set: WaveAudio, no file, Notify
    // off, Wait and Shareable on.
    QString m_deviceType = QStringLiteral("WaveAudio");
    QString m_fileName;
    bool m_notify = false;
    bool m_wait = true;
    bool m_shareable = true;
};
