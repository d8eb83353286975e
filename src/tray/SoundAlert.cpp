/*
 * Drives a MediaPlayer through its string commands for the new-mail alert. Playing sends Prev
 * before Play. Reopening sends Close, sets the file and device type, then sends Open.
 * preparePlayer sets the options for the window's load. The player is held through QPointer, so
 * each player method does nothing once the player is gone; choosing a file goes through Prompts
 * and starts where the current alert file is found.
 */
#include "tray/SoundAlert.h"

#include "common/PatternMatch.h"
#include "platform/AlertFileLookup.h"
#include "platform/MediaPlayer.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

SoundAlert::SoundAlert(MediaPlayer &player, Prompts &prompts, QObject *parent)
    : QObject(parent)
    , m_player(&player)
    , m_prompts(prompts)
{
}

QString SoundAlert::deviceTypeFor(const QString &fileName)
{
    return patternMatch(fileName, u"*.avi") ? u"AVIVideo"_s : u"WaveAudio"_s;
}

QString SoundAlert::fileFilter()
{
    return u"Wave Sound Files (*.wav)|*.wav|AVI Movie (*.avi)|*.avi"_s;
}

void SoundAlert::PlayAlert(qint32)
{
    if (!m_player)
        return;
    // Prev comes first, so a clip stopped partway or at its end starts over instead of resuming.
    m_player->setCommand(u"Prev"_s);
    m_player->setCommand(u"Play"_s);
}

void SoundAlert::RewindAlert(qint32)
{
    if (m_player)
        m_player->setCommand(u"Prev"_s);
}

void SoundAlert::reopen(const QString &fileName)
{
    if (!m_player)
        return;
    m_player->setCommand(u"Close"_s);
    m_player->setFileName(fileName);
    // The device type is read back from the player's FileName() after setting it, not from the
    // argument, so it follows the name the player keeps.
    m_player->setDeviceType(deviceTypeFor(m_player->FileName()));
    m_player->setCommand(u"Open"_s);
}

QString SoundAlert::preparePlayer()
{
    if (!m_player)
        return {};
    m_player->setNotify(true);
    m_player->setWait(false);
    m_player->setShareable(false);
    m_player->setDeviceType(deviceTypeFor(m_player->FileName()));
    return m_player->FileName();
}

QString SoundAlert::chooseFile()
{
    Prompts::OpenFileRequest request;
    request.hideReadOnly = true;
    request.filter = fileFilter();
    request.filterIndex = 1;
    request.startFolder = startFolderFor(m_player ? m_player->FileName() : QString());
    return m_prompts.openFileName(request);
}

QString SoundAlert::startFolderFor(const QString &currentFile)
{
    const QString found = locateAlertFile(currentFile);
    return found.isEmpty() ? QDir::homePath() : QFileInfo(found).absolutePath();
}
