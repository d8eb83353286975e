// The new-mail alert over the player: device type rule, command order, reopening on a new file,
// the player set-up of the load, the file dialog request, and where a bare file name is found.
#include "support/RecordingPrompts.h"
#include "platform/AlertFileLookup.h"
#include "tray/RecordingMediaPlayer.h"
#include "tray/SoundAlert.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSoundAlert : public QObject {
    Q_OBJECT

private slots:
    void deviceTypeRule_data();
    void deviceTypeRule();
    void alertsRewindThenPlay();
    void reopenClosesThenOpensByRule();
    void preparePlayer();
    void chooseFile();
    void dialogStartsBesideCurrentFile_data();
    void dialogStartsBesideCurrentFile();
    void bareNameIsLookedFor();
};

// Each row pairs a name with the device type that deviceTypeFor must give. Only a name ending in
// lower-case ".avi" gives AVIVideo, even when the name is nothing but that extension. Upper or
// mixed case, ".avi" followed by another extension, "avi" without a dot and an empty name all give
// WaveAudio.
void TestSoundAlert::deviceTypeRule_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("deviceType");

    QTest::newRow("lower-case .avi") << u"/home/me/clips/new mail.avi"_s << u"AVIVideo"_s;
    QTest::newRow("bare .avi") << u".avi"_s << u"AVIVideo"_s;
    QTest::newRow("capital .AVI") << u"/home/me/clips/NEWMAIL.AVI"_s << u"WaveAudio"_s;
    QTest::newRow("mixed .Avi") << u"clip.Avi"_s << u"WaveAudio"_s;
    QTest::newRow(".wav") << u"EMail1.wav"_s << u"WaveAudio"_s;
    QTest::newRow(".avi in the middle") << u"clip.avi.wav"_s << u"WaveAudio"_s;
    QTest::newRow("no extension") << u"avi"_s << u"WaveAudio"_s;
    QTest::newRow("empty") << QString() << u"WaveAudio"_s;
}

void TestSoundAlert::deviceTypeRule()
{
    QFETCH(QString, fileName);
    QFETCH(QString, deviceType);
    QCOMPARE(SoundAlert::deviceTypeFor(fileName), deviceType);
}

void TestSoundAlert::alertsRewindThenPlay()
{
    // RecordingMediaPlayer appends one "Name=value" string for each property set or command sent,
    // so comparing its log checks both what was sent and the order it was sent in.
    RecordingMediaPlayer player;
    RecordingPrompts prompts;
    SoundAlert alert(player, prompts);

    // Two alerts in a row: each starts from the beginning.
    alert.PlayAlert(0);
    alert.PlayAlert(0);
    // RewindAlert sends Prev alone, so the log ends with a single Prev after the two Prev/Play
    // pairs. None of the three calls shows a prompt.
    alert.RewindAlert(0);
    QCOMPARE(player.log,
        (QStringList {
            u"Command=Prev"_s, u"Command=Play"_s, u"Command=Prev"_s, u"Command=Play"_s, u"Command=Prev"_s }));
    QVERIFY(prompts.shown.isEmpty());
}

void TestSoundAlert::reopenClosesThenOpensByRule()
{
    RecordingMediaPlayer player;
    RecordingPrompts prompts;
    SoundAlert alert(player, prompts);

    // Each reopen closes before it names the file, then sets the device type chosen by
    // deviceTypeFor, and opens last. The second call repeats the whole sequence, so the .wav file
    // gets WaveAudio rather than keeping the earlier AVIVideo.
    alert.reopen(u"/clips/you have mail.avi"_s);
    alert.reopen(u"EMail1.wav"_s);
    QCOMPARE(player.log,
        (QStringList { u"Command=Close"_s, u"FileName=/clips/you have mail.avi"_s, u"DeviceType=AVIVideo"_s,
            u"Command=Open"_s, u"Command=Close"_s, u"FileName=EMail1.wav"_s, u"DeviceType=WaveAudio"_s,
            u"Command=Open"_s }));
}

void TestSoundAlert::preparePlayer()
{
    RecordingMediaPlayer player;
    RecordingPrompts prompts;
    SoundAlert alert(player, prompts);
    alert.reopen(u"ding.avi"_s);
    // Clearing the log drops the Close, FileName, DeviceType and Open entries left by reopen, so
    // the comparison below sees only what preparePlayer sets.
    player.log.clear();

    // preparePlayer returns the name given to the last reopen. It sets notify on, wait off and
    // sharing off, then the device type for that name, in that order.
    QCOMPARE(alert.preparePlayer(), u"ding.avi"_s);
    QCOMPARE(player.log,
        (QStringList { u"Notify=true"_s, u"Wait=false"_s, u"Shareable=false"_s, u"DeviceType=AVIVideo"_s }));
}

void TestSoundAlert::chooseFile()
{
    RecordingMediaPlayer player;
    RecordingPrompts prompts;
    SoundAlert alert(player, prompts);
    // RecordingPrompts gives out these answers one per dialog. Once the list is used up, the
    // dialog yields an empty string, which chooseFile returns as it is.
    prompts.openFileAnswers = { u"/sounds/bell.wav"_s };

    QCOMPARE(alert.chooseFile(), u"/sounds/bell.wav"_s);
    QCOMPARE(alert.chooseFile(), QString());

    // Both calls opened a dialog, so the empty second result comes from the dialog's answer and
    // not from skipping the dialog.
    QCOMPARE(prompts.shown.size(), 2);
    const Prompts::OpenFileRequest &request = prompts.shown[0].request;
    // The filter is a pipe-separated list of description and pattern pairs, with wave files listed
    // first.
    QCOMPARE(request.filter, u"Wave Sound Files (*.wav)|*.wav|AVI Movie (*.avi)|*.avi"_s);
    QCOMPARE(request.filterIndex, 1);
    QVERIFY(request.hideReadOnly);
    // Asking alone touches the player not at all.
    QVERIFY(player.log.isEmpty());
}

void TestSoundAlert::dialogStartsBesideCurrentFile_data()
{
    QTest::addColumn<QString>("current"); // relative to a temporary folder, which is the working folder
    QTest::addColumn<QString>("startFolder"); // likewise; "~" is the home folder

    QTest::newRow("existing file: its folder") << u"sounds/bell.wav"_s << u"sounds"_s;
    QTest::newRow("missing file in an existing folder: home") << u"sounds/gone.wav"_s << u"~"_s;
    QTest::newRow("bare name not installed: home, not the working folder") << u"bell.wav"_s << u"~"_s;
    QTest::newRow("no file: home") << QString() << u"~"_s;
}

void TestSoundAlert::dialogStartsBesideCurrentFile()
{
    QFETCH(QString, current);
    QFETCH(QString, startFolder);
    // The folder holds sounds/bell.wav and a bell.wav at its top. The bare-name row therefore has
    // a file of that name in the working folder, and the dialog must still start in the home
    // folder.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkdir(u"sounds"_s));
    for (const QString &name : { u"sounds/bell.wav"_s, u"bell.wav"_s }) {
        QFile file(work.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));

    RecordingMediaPlayer player;
    RecordingPrompts prompts;
    SoundAlert alert(player, prompts);
    alert.reopen(current);
    alert.chooseFile();
    // The working folder is put back before any comparison. A failing QCOMPARE returns from the
    // test, so this keeps the process from being left inside the folder that QTemporaryDir
    // removes.
    QVERIFY(QDir::setCurrent(before));

    QCOMPARE(prompts.shown.size(), 1);
    const QString expected = startFolder == u"~"_s ? QDir::homePath() : work.filePath(startFolder);
    // Both sides go through canonicalPath because the temporary folder may be reached through a
    // symbolic link. Without it, equal folders could still differ as strings.
    QCOMPARE(QDir(prompts.shown[0].request.startFolder).canonicalPath(), QDir(expected).canonicalPath());
}

void TestSoundAlert::bareNameIsLookedFor()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkdir(u"sub"_s));
    for (const QString &name : { u"chime-for-test.wav"_s, u"sub/other.wav"_s }) {
        QFile file(work.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));

    // All five lookups run while the temporary folder is the working folder, and their results are
    // checked only after the old folder is restored.
    const QString inWorkingFolder = locateAlertFile(u"chime-for-test.wav"_s);
    const QString withFolder = locateAlertFile(u"sub/other.wav"_s);
    const QString absolute = locateAlertFile(work.filePath(u"sub/other.wav"_s));
    const QString missing = locateAlertFile(u"no-such-alert.wav"_s);
    const QString bareButOnlyInSub = locateAlertFile(u"other.wav"_s);
    QVERIFY(QDir::setCurrent(before));

    const QString root = QDir(work.path()).canonicalPath();
    // Whoever chose the working folder would choose the sound: a bare name is not looked for there.
    QCOMPARE(inWorkingFolder, QString());
    // A name with a folder part, relative or absolute, resolves to the file. canonicalFilePath
    // makes the result match root even if the lookup returned a relative path.
    QCOMPARE(QFileInfo(withFolder).canonicalFilePath(), root + u"/sub/other.wav"_s);
    QCOMPARE(QFileInfo(absolute).canonicalFilePath(), root + u"/sub/other.wav"_s);
    QCOMPARE(missing, QString());
    // A bare name is not searched for in subfolders either, although sub/other.wav exists.
    QCOMPARE(bareButOnlyInSub, QString());
    QCOMPARE(locateAlertFile(QString()), QString());
}

QTEST_GUILESS_MAIN(TestSoundAlert)
#include "tst_soundalert.moc"
