// The alert controls of the window: the file field and change button bound to the alert, and the
// Qt player playing a real wave file and AVI clip without a sound card, never blocking.
#include "platform/QtMediaPlayer.h"
#include "support/RecordingPrompts.h"
#include "tray/RecordingMediaPlayer.h"
#include "tray/SoundAlert.h"
#include "tray/SoundAlertBinder.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

// A short 440 Hz tone, 16-bit PCM mono at 22050 Hz.
bool writeTone(const QString &path)
{
    // 22050 / 5 gives 4410 frames, i.e. 0.2 s. At two bytes per frame, samples holds 8820 bytes.
    constexpr int rate = 22050;
    constexpr int frames = rate / 5;
    QByteArray samples(frames * 2, '\0');
    for (int i = 0; i < frames; ++i) {
        // An amplitude of 8000, about a quarter of the 16-bit range, stored little-endian as WAV
        // requires.
        const auto value = qint16(8000 * std::sin(2 * std::numbers::pi * 440 * i / rate));
        qToLittleEndian<qint16>(value, samples.data() + 2 * i);
    }
    // Writes the lowest `bytes` bytes of v with the least significant byte first, e.g. le(16, 4)
    // gives 10 00 00 00.
    auto le = [](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
        return out;
    };
    // The RIFF size counts everything after its own field: "WAVE", the 24-byte fmt chunk and the
    // 8-byte data header make 36, plus 8820 bytes of data gives 8856. fmt holds PCM format 1, one
    // channel, 22050 Hz, 44100 bytes per second, 2-byte blocks and 16 bits.
    const QByteArray wav = "RIFF" + le(36 + samples.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2)
        + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(samples.size(), 4) + samples;
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

// Members are built in declaration order. alert needs player and prompts, and binder needs field,
// button, alert and player, so the order must stay. The field is read-only, so only the binder or
// a test changes its text.
struct BinderFixture {
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
    QPushButton *button = new QPushButton(u"Change &Sound/Clip"_s, &window);
    RecordingMediaPlayer player;
    RecordingPrompts prompts;
    SoundAlert alert { player, prompts };
    SoundAlertBinder binder { *field, *button, alert, player };

    BinderFixture() { field->setReadOnly(true); }
};

} // namespace

class TestAlertPlayer : public QObject {
    Q_OBJECT

private slots:
    void fieldChangeReopensPlayer();
    void cancelledDialogChangesNothing();
    void chosenFileGoesIntoFieldAndPlayer();
    void doubleClickOnFieldAsksForAFile();
    void playerNotificationsRunTheAlert();
    void realWaveFilePlaysWithoutBlocking();
    void missingOrBrokenFileStaysSilent();
    void aviClipPlaysInItsWindow();
};

void TestAlertPlayer::fieldChangeReopensPlayer()
{
    BinderFixture f;
    f.field->setText(u"EMail1.wav"_s);
    // Setting the text alone reopens the player: close, file name, a device type (WaveAudio for
    // this .wav, AVIVideo for the .avi below), then open.
    QCOMPARE(f.player.log,
        (QStringList {
            u"Command=Close"_s, u"FileName=EMail1.wav"_s, u"DeviceType=WaveAudio"_s, u"Command=Open"_s }));
    // The load's set-up shows the player's file name; the same text is no change.
    f.player.log.clear();
    // Preparing writes the player's file name back to the field. Because the text is unchanged,
    // the player is not reopened and only the set-up is logged.
    f.binder.preparePlayer();
    QCOMPARE(f.field->text(), u"EMail1.wav"_s);
    QCOMPARE(f.player.log,
        (QStringList { u"Notify=true"_s, u"Wait=false"_s, u"Shareable=false"_s, u"DeviceType=WaveAudio"_s }));
}

void TestAlertPlayer::cancelledDialogChangesNothing()
{
    BinderFixture f;
    f.field->setText(u"EMail1.wav"_s);
    f.player.log.clear();

    // openFileAnswers is empty, so the file dialog answers cancel.
    f.button->click();

    // The dialog was still shown once, yet neither the field nor the player changed.
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.field->text(), u"EMail1.wav"_s);
    QVERIFY(f.player.log.isEmpty());
}

void TestAlertPlayer::chosenFileGoesIntoFieldAndPlayer()
{
    BinderFixture f;
    f.prompts.openFileAnswers = { u"/clips/mail.avi"_s };
    f.button->click();
    QCOMPARE(f.field->text(), u"/clips/mail.avi"_s);
    QCOMPARE(f.player.log,
        (QStringList { u"Command=Close"_s, u"FileName=/clips/mail.avi"_s, u"DeviceType=AVIVideo"_s,
            u"Command=Open"_s }));
}

void TestAlertPlayer::doubleClickOnFieldAsksForAFile()
{
    BinderFixture f;
    f.prompts.openFileAnswers = { u"/sounds/bell.wav"_s };
    QTest::mouseDClick(f.field, Qt::LeftButton);
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown[0].kind, RecordingPrompts::Shown::OpenFile);
    QCOMPARE(f.field->text(), u"/sounds/bell.wav"_s);
}

void TestAlertPlayer::playerNotificationsRunTheAlert()
{
    BinderFixture f;
    // The alert reacts to these three player signals. Together they must send exactly these three
    // commands, in this order.
    emit f.player.playClicked(0);
    emit f.player.playbackFinished(1);
    emit f.player.prevClicked(0);
    QCOMPARE(f.player.log, (QStringList { u"Command=Prev"_s, u"Command=Play"_s, u"Command=Prev"_s }));
}

void TestAlertPlayer::realWaveFilePlaysWithoutBlocking()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"tone.wav"_s);
    QVERIFY(writeTone(path));

    QWidget window;
    RecordingPrompts prompts;
    QtMediaPlayer player(&window);
    SoundAlert alert(player, prompts);
    // The bar has two tool buttons. The second stays disabled until a file is open.
    const auto buttons = player.bar()->findChildren<QToolButton *>();
    QCOMPARE(buttons.size(), 2);
    QVERIFY(!buttons[1]->isEnabled());

    alert.reopen(path);
    alert.preparePlayer();
    QCOMPARE(player.DeviceType(), u"WaveAudio"_s);
    // Compares canonical paths, so the check holds even when the player keeps the path in another
    // form.
    QCOMPARE(QFileInfo(player.openPath()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    QVERIFY(buttons[1]->isEnabled());

    // Without a sound card the tone cannot be heard; the alerts return all the same, and the
    // player's own buttons do too.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no audio output device"_s));
    alert.PlayAlert(0);
    alert.PlayAlert(0);
    buttons[0]->click();
    buttons[1]->click();
    // The missing audio device must not lead to any prompt.
    QVERIFY(prompts.shown.isEmpty());

    // Closing clears the open path and disables the second button again.
    player.setCommand(u"Close"_s);
    QCOMPARE(player.openPath(), QString());
    QVERIFY(!buttons[1]->isEnabled());
}

void TestAlertPlayer::missingOrBrokenFileStaysSilent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString broken = dir.filePath(u"broken.wav"_s);
    {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 300 bytes of 'z' make a .wav file with no valid header.
        file.write(QByteArray(300, 'z'));
    }

    QWidget window;
    RecordingPrompts prompts;
    QtMediaPlayer player(&window);
    SoundAlert alert(player, prompts);

    // The reason goes to standard error once, however often the file is opened.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"\"no-such-alert\\.wav\" was not found"_s));
    // ignoreMessage swallows the first matching warning. Any further "not found" warning then
    // fails the test, which is how "once" is enforced across the two reopens.
    QTest::failOnWarning(QRegularExpression(u"not found"_s));
    alert.reopen(u"no-such-alert.wav"_s);
    alert.PlayAlert(0);
    alert.reopen(u"no-such-alert.wav"_s);
    alert.PlayAlert(0);
    // A file that was not found leaves nothing open.
    QCOMPARE(player.openPath(), QString());

    alert.reopen(broken);
    alert.PlayAlert(0);
    alert.PlayAlert(0);
    // The broken file also stays silent without prompting, even when played twice.
    QVERIFY(prompts.shown.isEmpty());
}

void TestAlertPlayer::aviClipPlaysInItsWindow()
{
    const QString ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    if (ffmpeg.isEmpty())
        QSKIP("ffmpeg is needed to make a test clip");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString clip = dir.filePath(u"clip.avi"_s);
    QProcess make;
    // Generates 0.5 s of ffmpeg's test pattern at 64x48 and 10 frames per second, encoded as MJPEG
    // into the .avi path.
    make.start(ffmpeg,
        { u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=0.5:size=64x48:rate=10"_s,
            u"-c:v"_s, u"mjpeg"_s, clip });
    // Allows up to 60 seconds for ffmpeg. A timeout or a nonzero exit fails the test instead of
    // skipping it.
    QVERIFY(make.waitForFinished(60000));
    QCOMPARE(make.exitCode(), 0);

    QWidget window;
    RecordingPrompts prompts;
    QtMediaPlayer player(&window);
    SoundAlert alert(player, prompts);

    alert.reopen(clip);
    QCOMPARE(player.DeviceType(), u"AVIVideo"_s);
    QVERIFY(player.isVideo());
    alert.PlayAlert(0);
    QVERIFY(player.videoWindow());
    QVERIFY(player.videoWindow()->isVisible());

    // Closing hides the video window but keeps it, and the player no longer reports video.
    player.setCommand(u"Close"_s);
    QVERIFY(!player.videoWindow()->isVisible());
    QVERIFY(!player.isVideo());
}

QTEST_MAIN(TestAlertPlayer)
#include "tst_alertplayer.moc"
