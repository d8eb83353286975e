// The new-mail alert: plays the chosen wave sound or AVI clip through the player, reopens the
// player when another file is chosen, and asks the user for a file.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class MediaPlayer;
class Prompts;

class SoundAlert : public QObject {
    Q_OBJECT
public:
    // Player and prompts must outlive this object's use of them.
    SoundAlert(MediaPlayer &player, Prompts &prompts, QObject *parent = nullptr);

    // "AVIVideo" for a name ending in ".avi" (lower case only), "WaveAudio" for every other name.
    static QString deviceTypeFor(const QString &fileName);
    static QString fileFilter();

    // Rewinds the open file and plays it; returns at once. The argument is ignored.
    void PlayAlert(qint32 ignored = 0);
    // Rewinds the open file. The argument is ignored.
    void RewindAlert(qint32 ignored = 0);

    // A new file name in the alert field: closes the player and opens it on that file.
    void reopen(const QString &fileName);
    // The player set-up of the window's load. Returns the player's file name, which the alert
    // field then shows.
    QString preparePlayer();
    // Asks for a wave sound or AVI clip, starting in startFolderFor the player's file; the chosen
    // name, or an empty text when cancelled.
    QString chooseFile();
    // Where the file dialog starts: the folder of the current file where it is found, else the
    // home folder (never the working folder, which says nothing about where sounds are kept).
    static QString startFolderFor(const QString &currentFile);

private:
    QPointer<MediaPlayer> m_player;
    Prompts &m_prompts;
};
