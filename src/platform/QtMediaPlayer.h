// The player control over Qt Multimedia: a small bar with rewind and play buttons; wave sounds
// through QSoundEffect, AVI clips through QMediaPlayer in a small video window. Nothing it does
// blocks; a file that cannot be found or played stays silent and is reported once on stderr.
#pragma once

#include "platform/MediaPlayer.h"

#include <QPointer>
#include <QSet>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QSoundEffect;
class QToolButton;
class QVideoWidget;
class QWidget;

class QtMediaPlayer final : public MediaPlayer {
    Q_OBJECT
public:
    // The button bar is made as a child of barParent (the main window), 56 x 30 pixels.
    explicit QtMediaPlayer(QWidget *barParent, QObject *parent = nullptr);
    ~QtMediaPlayer() override;

    // The visible control: place it where the player belongs in the window.
    QWidget *bar() const;

    QString DeviceType() const override { return m_deviceType; }
    void setDeviceType(const QString &deviceType) override { m_deviceType = deviceType; }
    QString FileName() const override { return m_fileName; }
    void setFileName(const QString &fileName) override { m_fileName = fileName; }
    void setCommand(const QString &command) override;
    bool Notify() const override { return m_notify; }
    void setNotify(bool notify) override { m_notify = notify; }
    bool Wait() const override { return m_wait; }
    void setWait(bool wait) override { m_wait = wait; }
    bool Shareable() const override { return m_shareable; }
    void setShareable(bool shareable) override { m_shareable = shareable; }

    // What is open: the file found for FileName, or empty when nothing is open.
    QString openPath() const { return m_path; }
    bool isVideo() const { return m_video != nullptr; }
    bool isPlaying() const;
    // The window an AVI clip plays in; nullptr until a clip is opened.
    QWidget *videoWindow() const;

private:
    void open();
    void close();
    void rewind();
    void play();
    void soundPlayingChanged();
    void updateButtons();
    void warnOnce(const QString &text);

    QString m_deviceType = QStringLiteral("WaveAudio");
    QString m_fileName;
    bool m_notify = false;
    bool m_wait = false;
    bool m_shareable = false;

    QString m_path;
    int m_stopping = 0; // a stop of our own is not the end of playback
    QSet<QString> m_warned;

    QPointer<QWidget> m_bar;
    QPointer<QToolButton> m_prevButton;
    QPointer<QToolButton> m_playButton;
    // Destroyed in reverse order: the players before the outputs they use.
    std::unique_ptr<QVideoWidget> m_videoWindow;
    std::unique_ptr<QAudioOutput> m_audioOutput;
    std::unique_ptr<QMediaPlayer> m_video;
    std::unique_ptr<QSoundEffect> m_sound;
};
