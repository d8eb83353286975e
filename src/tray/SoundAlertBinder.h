// Binds the main window's alert controls to the alert: the locked file field reopens the player
// when its text changes and asks for a file on a double click, like the change button does; the
// player's play button plays the alert from the start and the end of playback rewinds it.
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QLineEdit;
class MediaPlayer;
class SoundAlert;

class SoundAlertBinder : public QObject {
    Q_OBJECT
public:
    // Make it before the window's load puts the stored file name into the field, so that this
    // first change opens the player too. The parts must outlive this object's use of them.
    SoundAlertBinder(QLineEdit &Txt_SndFile, QAbstractButton &Buttn_changeSnd, SoundAlert &alert,
        MediaPlayer &player, QObject *parent = nullptr);

    // The window's load: prepares the player and shows its file name in the field.
    void preparePlayer();
    // The change button: asks for a file; a chosen one goes into the field (which reopens the
    // player), a cancelled dialog changes nothing.
    void Buttn_changeSnd_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QLineEdit> m_field;
    QPointer<SoundAlert> m_alert;
};
