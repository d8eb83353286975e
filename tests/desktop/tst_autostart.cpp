// The XDG autostart entry, in temporary config folders: written so a desktop can run it (checked
// by desktop-file-validate), read back from disk, and turned off the way the XDG rules want.
#include "desktop/AutostartEntry.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The file name is this id plus ".desktop", which the path checks below expect.
const QString Id = u"org.example.vantro"_s;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so a missing file and an empty one look
    // the same.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &text)
{
    // Parent folders are made first; the write counts as done only when every byte was written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// desktop-file-validate's complaints about a file; empty when it is clean.
QString validate(const QString &path)
{
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(u"desktop-file-validate"_s, { path });
    if (!validator.waitForFinished(10000))
        return u"desktop-file-validate did not run: "_s + validator.errorString();
    const QString output = QString::fromUtf8(validator.readAll());
    // Output and errors are merged into one channel. The file counts as clean only with exit code
    // 0 and no output, and a run that never finishes yields a message, so the test shows why it
    // failed.
    return validator.exitCode() == 0 && output.isEmpty() ? QString() : output;
}

} // namespace

// Each test gets a fresh temporary folder: user config under "config" (XDG_CONFIG_HOME) and system
// config under "system" (XDG_CONFIG_DIRS).
class TestAutostart : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("XDG_CONFIG_HOME", m_home->filePath(u"config"_s).toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_home->filePath(u"system"_s).toUtf8());
    }

    void cleanup()
    {
        // XDG_CONFIG_HOME is left set because the next init sets it again. Resetting m_home
        // deletes the folder and everything written in it.
        qunsetenv("XDG_CONFIG_DIRS");
        m_home.reset();
    }

    void enabledEntryRunsTheProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain path") << u"/usr/bin/vantro"_s << u"/usr/bin/vantro"_s;
        QTest::newRow("blank in the path is quoted")
            << u"/home/me/My Programs/vantro"_s << u"\"/home/me/My Programs/vantro\""_s;
        // Inside quotes \" \$ \` \\ are escaped; the string value then doubles every backslash.
        QTest::newRow("quote, dollar, backquote and backslash")
            << u"/opt/a\"b$c`d\\e/vantro"_s << u"\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e/vantro\""_s;
        // In an Exec value a lone % starts a field code, so a literal % must be written as %%.
        QTest::newRow("percent is no field code") << u"/opt/100%/vantro"_s << u"/opt/100%%/vantro"_s;
        QTest::newRow("non-ASCII path") << u"/home/j\u00fcrgen/vantro"_s << u"/home/j\u00fcrgen/vantro"_s;
    }
    void enabledEntryRunsTheProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        AutostartEntry entry(Id, program);
        // The entry lives in XDG_CONFIG_HOME/autostart. With no file there yet, it reads as off.
        QCOMPARE(entry.filePath(), m_home->filePath(u"config/autostart/org.example.vantro.desktop"_s));
        QVERIFY(!entry.isEnabled());

        QString error;
        QVERIFY2(entry.setEnabled(true, &error), qPrintable(error));
        QVERIFY(entry.isEnabled());
        const QString text = QString::fromUtf8(readFile(entry.filePath()));
        // Splitting on line feeds makes the Exec line match only as a whole line.
        QVERIFY2(text.split(u'\n').contains(u"Exec="_s + exec), qPrintable(text));
        QVERIFY(text.startsWith(u"[Desktop Entry]\nType=Application\n"_s));
        QVERIFY(text.contains(u"\nIcon=org.example.vantro\n"_s));
        const QString complaints = validate(entry.filePath());
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints));

        QVERIFY2(entry.setEnabled(false, &error), qPrintable(error));
        QVERIFY(!QFile::exists(entry.filePath()));
        QVERIFY(!entry.isEnabled());
        QVERIFY2(entry.setEnabled(false, &error), qPrintable(error)); // nothing there: nothing to do
    }

    void thisProgramsEntry()
    {
        // The entry for the running program uses the same id and puts the program's own file path
        // after Exec=.
        const AutostartEntry entry = AutostartEntry::forThisProgram();
        QVERIFY(entry.filePath().endsWith(u"/autostart/org.example.vantro.desktop"_s));
        QVERIFY(QString::fromUtf8(entry.entryText(false))
                    .contains(u"\nExec=%1\n"_s.arg(QCoreApplication::applicationFilePath())));
    }

    void stateIsReadFromDisk_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("enabled");
        // A minimal enabled entry. Rows append keys that may turn it off: only keys in the
        // [Desktop Entry] group count, blanks around '=' are allowed, and comment lines are
        // ignored.
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Vantro\nExec=vantro\n";
        QTest::newRow("entry") << head << true;
        QTest::newRow("Hidden=true is off") << head + "Hidden=true\n" << false;
        QTest::newRow("Hidden = true with blanks is off") << head + "Hidden = true\n" << false;
        QTest::newRow("Hidden=false") << head + "Hidden=false\n" << true;
        QTest::newRow("GNOME's switch off") << head + "X-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("Hidden in another group counts not") << head + "[Desktop Action other]\nHidden=true\n"
                                                            << true;
        QTest::newRow("comment only") << head + "# Hidden=true\n" << true;
    }
    void stateIsReadFromDisk()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, enabled);
        const AutostartEntry autostart(Id, u"/usr/bin/vantro"_s);
        QVERIFY(writeFile(autostart.filePath(), entry));
        QCOMPARE(autostart.isEnabled(), enabled);
    }

    // An entry in a system folder starts the program for every user; turning ours off must
    // override it with Hidden=true, since removing our file would leave it in force.
    void systemEntryIsOverridden()
    {
        // An entry in an XDG_CONFIG_DIRS folder applies when the user has no file of their own, so
        // the entry reads as on.
        const QString system = m_home->filePath(u"system/autostart/org.example.vantro.desktop"_s);
        QVERIFY(writeFile(system, "[Desktop Entry]\nType=Application\nName=Vantro\nExec=vantro\n"));
        AutostartEntry entry(Id, u"/usr/bin/vantro"_s);
        QVERIFY(entry.isEnabled());

        QString error;
        QVERIFY2(entry.setEnabled(false, &error), qPrintable(error));
        QVERIFY(!entry.isEnabled());
        QVERIFY(readFile(entry.filePath()).contains("\nHidden=true\n"));
        const QString complaints = validate(entry.filePath());
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints));

        // Turning it back on rewrites the user file without Hidden, and the system file stays as
        // written.
        QVERIFY2(entry.setEnabled(true, &error), qPrintable(error));
        QVERIFY(entry.isEnabled());
        QVERIFY(!readFile(entry.filePath()).contains("Hidden"));
        QVERIFY(readFile(system).size() > 0); // never touched
    }

    void withoutXdgConfigHomeTheHomeConfigFolder()
    {
        qunsetenv("XDG_CONFIG_HOME");
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", m_home->path().toUtf8());
        const QString path = AutostartEntry(Id, u"/usr/bin/vantro"_s).filePath();
        // HOME is restored before the comparison, so a failing check still leaves it as it was.
        // Without XDG_CONFIG_HOME, the path falls under $HOME/.config.
        qputenv("HOME", home);
        QCOMPARE(path, m_home->filePath(u".config/autostart/org.example.vantro.desktop"_s));
    }

    void unwritableFolderIsReported()
    {
        // A file where the config folder should be: no folder can be made under it.
        QVERIFY(writeFile(m_home->filePath(u"config"_s), "not a folder"));
        AutostartEntry entry(Id, u"/usr/bin/vantro"_s);
        QString error;
        // Enabling fails, the error names the autostart folder, and the entry still reads as off.
        QVERIFY(!entry.setEnabled(true, &error));
        QVERIFY2(error.contains(u"autostart"_s), qPrintable(error));
        QVERIFY(!entry.isEnabled());
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
