#include "tray/SoundAlertBinder.h"

#include "platform/MediaPlayer.h"
#include "tray/SoundAlert.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>

SoundAlertBinder::SoundAlertBinder(QLineEdit &Txt_SndFile, QAbstractButton &Buttn_changeSnd,
    SoundAlert &alert, MediaPlayer &player, QObject *parent)
    : QObject(parent)
    , m_field(&Txt_SndFile)
    , m_alert(&alert)
{
    // Any change of the text, typed or set by the program, reopens the player on it.
    connect(
        &Txt_SndFile, &QLineEdit::textChanged, &alert, [&alert](const QString &text) { alert.reopen(text); });
    Txt_SndFile.installEventFilter(this);
    connect(&Buttn_changeSnd, &QAbstractButton::clicked, this, [this] { Buttn_changeSnd_Click(); });

    // The play button starts the alert from the beginning; playing to the end rewinds it, so the
    // next press starts from the beginning as well.
    connect(&player, &MediaPlayer::playClicked, &alert, [&alert](int cancel) { alert.PlayAlert(cancel); });
    connect(&player, &MediaPlayer::playbackFinished, &alert,
        [&alert](int notifyCode) { alert.RewindAlert(notifyCode); });
}

void SoundAlertBinder::preparePlayer()
{
    if (!m_alert)
        return;
    const QString fileName = m_alert->preparePlayer();
    if (m_field)
        m_field->setText(fileName);
}

void SoundAlertBinder::Buttn_changeSnd_Click()
{
    if (!m_alert)
        return;
    const QString chosen = m_alert->chooseFile();
    if (!chosen.isEmpty() && m_field)
        m_field->setText(chosen);
}

bool SoundAlertBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::MouseButtonDblClick)
        Buttn_changeSnd_Click();
    return QObject::eventFilter(watched, event);
}
