/*
 * Plays one alert file at a time through Qt Multimedia. open() finds the file and builds either a
 * QSoundEffect or a QMediaPlayer with its audio output and video window. play(), rewind() and
 * close() act on whichever exists, and the bar's buttons take the same paths after telling the
 * host. m_stopping separates stops made here from a sound ending by itself.
 */
#include "platform/QtMediaPlayer.h"

#include "platform/AlertFileLookup.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVideoWidget>
#include <QWidget>

using namespace Qt::StringLiterals;

QtMediaPlayer::QtMediaPlayer(QWidget *barParent, QObject *parent)
    : MediaPlayer(parent)
    , m_bar(new QWidget(barParent))
{
    m_bar->setObjectName(u"MMControl1"_s);
    auto *layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_prevButton = new QToolButton(m_bar);
    m_prevButton->setIcon(m_bar->style()->standardIcon(QStyle::SP_MediaSkipBackward));
    m_playButton = new QToolButton(m_bar);
    m_playButton->setIcon(m_bar->style()->standardIcon(QStyle::SP_MediaPlay));
    for (QToolButton *button : { m_prevButton.data(), m_playButton.data() }) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setAutoRaise(false);
        layout->addWidget(button);
    }
    m_bar->resize(56, 30);

    // The host hears of a press first, then the button does its own work.
    connect(m_prevButton, &QToolButton::clicked, this, [this] {
        emit prevClicked(0);
        rewind();
    });
    connect(m_playButton, &QToolButton::clicked, this, [this] {
        emit playClicked(0);
        play();
    });
    updateButtons();
}

QtMediaPlayer::~QtMediaPlayer()
{
    // Stops playback and disconnects the players before the members are destroyed.
    close();
}

QWidget *QtMediaPlayer::bar() const
{
    return m_bar.data();
}

QWidget *QtMediaPlayer::videoWindow() const
{
    return m_videoWindow.get();
}

bool QtMediaPlayer::isPlaying() const
{
    if (m_sound)
        return m_sound->isPlaying();
    if (m_video)
        return m_video->playbackState() == QMediaPlayer::PlayingState;
    return false;
}

void QtMediaPlayer::setCommand(const QString &command)
{
    if (command.compare(u"Open"_s, Qt::CaseInsensitive) == 0)
        open();
    else if (command.compare(u"Close"_s, Qt::CaseInsensitive) == 0)
        close();
    else if (command.compare(u"Prev"_s, Qt::CaseInsensitive) == 0)
        rewind();
    else if (command.compare(u"Play"_s, Qt::CaseInsensitive) == 0)
        play();
}

void QtMediaPlayer::open()
{
    // Whatever was open goes first, so a repeated Open reloads the current FileName.
    close();
    const QString path = locateAlertFile(m_fileName);
    if (path.isEmpty()) {
        // An empty FileName is silent; a name that was not found is reported once, and nothing
        // stays open.
        if (!m_fileName.isEmpty())
            warnOnce(
                u"Vantro: the alert file \"%1\" was not found; new mail plays no sound."_s.arg(m_fileName));
        updateButtons();
        return;
    }
    m_path = path;

    // Any device type other than AVIVideo, in any case, is played as a wave sound.
    if (m_deviceType.compare(u"AVIVideo"_s, Qt::CaseInsensitive) == 0) {
        // The window is made on the first clip and reused afterwards; player and audio output are
        // new each time.
        if (!m_videoWindow) {
            m_videoWindow = std::make_unique<QVideoWidget>();
            m_videoWindow->resize(320, 240);
            // A clip's window never keeps the program alive on its own.
            m_videoWindow->setAttribute(Qt::WA_QuitOnClose, false);
        }
        m_videoWindow->setWindowTitle(QFileInfo(path).fileName());
        m_audioOutput = std::make_unique<QAudioOutput>();
        m_video = std::make_unique<QMediaPlayer>();
        m_video->setAudioOutput(m_audioOutput.get());
        m_video->setVideoOutput(m_videoWindow.get());
        connect(
            m_video.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
                // EndOfMedia with Notify on is the only case reported.
                if (status == QMediaPlayer::EndOfMedia && m_notify)
                    emit playbackFinished(1);
            });
        connect(m_video.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &why) {
                warnOnce(
                    u"Vantro: the alert clip \"%1\" cannot be played (%2); new mail plays no clip."_s.arg(
                        m_path, why));
            });
        m_video->setSource(QUrl::fromLocalFile(path));
    } else {
        m_sound = std::make_unique<QSoundEffect>();
        // A load error is only reported here; play() then refuses to start the sound.
        connect(m_sound.get(), &QSoundEffect::statusChanged, this, [this] {
            if (m_sound && m_sound->status() == QSoundEffect::Error)
                warnOnce(u"Vantro: the alert sound \"%1\" cannot be played; new mail plays no sound."_s.arg(
                    m_path));
        });
        connect(m_sound.get(), &QSoundEffect::playingChanged, this, &QtMediaPlayer::soundPlayingChanged);
        m_sound->setSource(QUrl::fromLocalFile(path));
    }
    updateButtons();
}

void QtMediaPlayer::close()
{
    ++m_stopping;
    if (m_sound) {
        // Disconnected before stopping, so neither the stop nor the destruction calls back into
        // this object.
        m_sound->disconnect(this);
        m_sound->stop();
        m_sound.reset();
    }
    if (m_video) {
        m_video->disconnect(this);
        m_video->stop();
        // The player goes before the audio output it plays into.
        m_video.reset();
        m_audioOutput.reset();
    }
    --m_stopping;
    if (m_videoWindow)
        m_videoWindow->hide();
    m_path.clear();
    updateButtons();
}

void QtMediaPlayer::rewind()
{
    // While the counter is above zero, a sound that stops playing is not reported as finished.
    ++m_stopping;
    if (m_sound)
        m_sound->stop();
    if (m_video)
        m_video->stop();
    --m_stopping;
}

void QtMediaPlayer::play()
{
    if (m_sound) {
        // A sound that failed to load is not tried; its error was already reported.
        if (m_sound->status() == QSoundEffect::Error)
            return;
        if (QMediaDevices::audioOutputs().isEmpty())
            warnOnce(u"Vantro: there is no audio output device; new mail plays no sound."_s);
        // A sound already playing is not restarted.
        if (!m_sound->isPlaying())
            m_sound->play();
    } else if (m_video) {
        if (m_videoWindow) {
            m_videoWindow->show();
            m_videoWindow->raise();
        }
        m_video->play();
    }
}

void QtMediaPlayer::soundPlayingChanged()
{
    // Reports the end only for a sound that stopped on its own, with Notify on, and not during
    // close() or rewind().
    if (m_sound && !m_sound->isPlaying() && m_stopping == 0 && m_notify)
        emit playbackFinished(1);
}

void QtMediaPlayer::updateButtons()
{
    const bool open = m_sound || m_video;
    if (m_prevButton)
        m_prevButton->setEnabled(open);
    if (m_playButton)
        m_playButton->setEnabled(open);
}

void QtMediaPlayer::warnOnce(const QString &text)
{
    // Each distinct text is written once per player; a different file gives a different text and
    // is reported again.
    if (m_warned.contains(text))
        return;
    m_warned.insert(text);
    // Passed through "%s" so a percent sign in a file name is not read as a format.
    qWarning("%s", qUtf8Printable(text));
}
