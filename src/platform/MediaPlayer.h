// The multimedia player the sound/clip alert drives: a device type, a file, string commands
// ("Open", "Close", "Prev", "Play") and notifications from its button bar and its playback.
#pragma once

#include <QObject>
#include <QString>

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaPlayer() override = default;

    // "WaveAudio" or "AVIVideo".
    virtual QString DeviceType() const = 0;
    virtual void setDeviceType(const QString &deviceType) = 0;
    // The file as given; a bare name is looked for where the program keeps its data.
    virtual QString FileName() const = 0;
    virtual void setFileName(const QString &fileName) = 0;
    // "Open", "Close", "Prev" (stop and rewind to the start) or "Play". Never blocks; a command
    // that cannot be carried out does nothing.
    virtual void setCommand(const QString &command) = 0;
    // Notify: playing to the end is reported (playbackFinished). Wait and Shareable are kept only:
    // commands never wait, and nothing else shares the device.
    virtual bool Notify() const = 0;
    virtual void setNotify(bool notify) = 0;
    virtual bool Wait() const = 0;
    virtual void setWait(bool wait) = 0;
    virtual bool Shareable() const = 0;
    virtual void setShareable(bool shareable) = 0;

signals:
    // The bar's play button was pressed (before the player plays); the argument is always 0.
    void playClicked(int cancel);
    // The bar's rewind button was pressed (before the player rewinds); the argument is always 0.
    void prevClicked(int cancel);
    // Playback reached the end of the file (notify code 1, successful); only while Notify is on.
    void playbackFinished(int notifyCode);
};
