// The settings file: names without regard to case, texts that come back exactly, owner-only
// permissions, and a failed write that leaves the previous file whole.
#include "platform/IniSettingsStore.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString App = u"Vantro"_s;
const QString Section = u"Startup"_s;

// QVERIFY here returns only from this helper; the calling test still runs its own checks.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Gives an empty array for a file that cannot be opened.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every group and other bit; a masked result of zero proves that only the owner has any access.
constexpr QFile::Permissions GroupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

} // namespace

class TestIniSettingsStore : public QObject {
    Q_OBJECT
private slots:
    // cleanup() removes the file after each test and data row, so every row starts without one.
    void init() { QVERIFY(m_dir.isValid()); }
    void cleanup() { QFile::remove(path()); }

    void userFileInConfigFolder()
    {
        // $XDG_CONFIG_HOME, which the test runner points at a scratch folder.
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        IniSettingsStore store;
        // The default store lives under the config folder, in a folder and file named after the
        // application.
        QCOMPARE(store.fileName(), config + u"/Vantro/Vantro.ini"_s);
    }

    // These are values an INI writer could split, trim, quote or read as a type; each must come
    // back identical through the file.
    void textsComeBackExactly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("list key with blank") << u"ServerList 0"_s << u"pop.example.com"_s;
        QTest::newRow("leading blank") << u"ServerListSize"_s << u" 3"_s;
        QTest::newRow("blank only") << u"Server"_s << u" "_s;
        // An empty value must come back empty, not as the "missing" default, so it counts as
        // present.
        QTest::newRow("empty") << u"Pass"_s << QString();
        // QSettings reads a comma-separated value as a list; here the text must stay whole.
        QTest::newRow("commas") << u"SoundFile"_s << u"/music/ding, dong,bell.wav"_s;
        QTest::newRow("non-ASCII") << u"User"_s << u"J\u00fcrgen \u6771\u4eac \U0001F600"_s;
        QTest::newRow("non-ASCII key") << u"Gr\u00fc\u00dfe"_s << u"x"_s;
        QTest::newRow("INI syntax") << u"Interval"_s << u"a=b;c #d [e] \"f\" \\g"_s;
        // Text that starts like QSettings' type marker must stay plain text.
        QTest::newRow("QSettings type marker") << u"Server"_s << u"@Variant(x)"_s;
        QTest::newRow("line breaks and tab") << u"Server"_s << u"a\nb\r\tc"_s;
    }
    void textsComeBackExactly()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        {
            IniSettingsStore store(path(), App);
            store.write(App, Section, key, value);
            QVERIFY(store.sync());
        }
        IniSettingsStore store(path(), App);
        QCOMPARE(store.read(App, Section, key, u"missing"_s), value);
    }

    void namesMatchWithoutCase()
    {
        writeFile(path(), "[startup]\nserver=pop.hand.example\n");
        IniSettingsStore store(path(), App);
        // The application name is matched without case as well ("VANTRO").
        QCOMPARE(store.read(u"VANTRO"_s, u"Startup"_s, u"Server"_s, u"default"_s), u"pop.hand.example"_s);
        QCOMPARE(store.read(App, u"STARTUP"_s, u"sErVeR"_s, u"default"_s), u"pop.hand.example"_s);
        QCOMPARE(store.read(App, Section, u"User"_s, u"default"_s), u"default"_s);

        // Written under the spelling already there, never as a second key.
        store.write(App, Section, u"Server"_s, u"pop.new.example"_s);
        // "User" followed by "USER" must give one key, spelled as first written and holding the
        // last value.
        store.write(App, Section, u"User"_s, u"bob"_s);
        store.write(App, Section, u"USER"_s, u"ann"_s);
        QVERIFY(store.sync());
        // "server" keeps its lower-case spelling from the file, and the keys come out in this
        // order.
        QCOMPARE(fileContent(path()), "[startup]\nUser=ann\nserver=pop.new.example\n"_ba);
    }

    void handWrittenListIsOneText()
    {
        writeFile(path(), "[Startup]\nSoundFile=a,b , c\n");
        IniSettingsStore store(path(), App);
        // A hand-written comma list is read as one text with its items joined by ", ", so "a,b ,
        // c" becomes "a, b, c".
        QCOMPARE(store.read(App, Section, u"SoundFile"_s, QString()), u"a, b, c"_s);
    }

    void ownerOnly_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("file readable by others") << true;
    }
    void ownerOnly()
    {
        QFETCH(bool, existing);
        if (existing) {
            writeFile(path(), "[Startup]\nServer=a\n");
            // Adds read access for others, to prove that a sync also tightens the permissions of
            // an existing file.
            QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        }
        IniSettingsStore store(path(), App);
        store.write(App, Section, u"Pass"_s, u"0123456789ABCDEF"_s);
        QVERIFY(store.sync());
        const QFile::Permissions permissions = QFile::permissions(path());
        QVERIFY(permissions & QFile::ReadOwner);
        QVERIFY(permissions & QFile::WriteOwner);
        QCOMPARE(permissions & GroupOrOther, QFile::Permissions());
    }

    // A write that cannot finish (here: the file size limit, as on a full disk) reports
    // failure and leaves the previous file as it was. QSettings alone misses the failure
    // when one line is longer than its 16 KiB write buffer.
    void failedWriteKeepsPreviousFile_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("length");
        // 500 lines of about 55 bytes each run far past the 4096-byte limit; the second row is one
        // line longer than the write buffer.
        QTest::newRow("many lines") << 500 << 40;
        QTest::newRow("one long line") << 1 << 20000;
    }
    void failedWriteKeepsPreviousFile()
    {
        QFETCH(int, keys);
        QFETCH(int, length);
        const QByteArray previous = "[Startup]\nServer=pop.old.example\n";
        writeFile(path(), previous);
        IniSettingsStore store(path(), App);
        for (int i = 0; i < keys; ++i)
            store.write(App, Section, u"ServerList "_s + QString::number(i), QString(length, u'x'));

        // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; while it is
        // ignored, the write fails with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Only the soft limit is lowered. Both the limit and the handler are restored before any
        // check, so a failing check cannot leave the process limited.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool stored = store.sync();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!stored);
        QCOMPARE(fileContent(path()), previous);
        // No temporary file is left next to the settings file.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList { u"Vantro.ini"_s });
        // Once there is room again, the same store writes everything.
        QVERIFY(store.sync());
        QCOMPARE(IniSettingsStore(path(), App).read(App, Section, u"ServerList 0"_s, QString()),
            QString(length, u'x'));
    }

    // Values QSettings reads as something other than text stay as they were, and do not
    // keep the file from being written.
    void handWrittenOddValuesAreKept()
    {
        // One line QSettings reads as a list, one as a byte array and one as a broken variant.
        const QByteArray odd = "List=a, b\nBytes=@ByteArray(xyz)\nBroken=@Variant(abc)\n";
        writeFile(path(), "[Other]\n" + odd);
        IniSettingsStore store(path(), App);
        store.write(App, Section, u"Server"_s, u"a"_s);
        QVERIFY(store.sync());
        QVERIFY(fileContent(path()).contains("Bytes=@ByteArray(xyz)\nList=a, b\n"));
        // The byte array reads back as the text "xyz", and section and key names match without
        // case.
        QCOMPARE(IniSettingsStore(path(), App).read(App, u"other"_s, u"bytes"_s, QString()), u"xyz"_s);
    }

    // One line the program did not write must not make every later save fail: only the keys
    // written here are read back, and the others stay as QSettings read them.
    void foreignLinesDoNotStopSaving_data()
    {
        QTest::addColumn<QByteArray>("foreign");
        // Each row is one kind of line that the store itself would not write.
        QTest::newRow("key without a name") << "[Startup]\n=x\n"_ba;
        // A point holding a NaN, as QSettings itself writes one: never equal to itself.
        QTest::newRow("stored NaN")
            << "[Startup]\nSpot=@Variant(\\0\\0\\0\\x1a\\x7f\\xf8\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0)\n"_ba;
        // A lone "[" line before an ordinary key.
        QTest::newRow("lone bracket") << "[Startup]\n[\nOld=1\n"_ba;
    }
    void foreignLinesDoNotStopSaving()
    {
        QFETCH(QByteArray, foreign);
        writeFile(path(), foreign);
        {
            // A section appended after the foreign lines shows that they do not swallow or drop
            // what follows.
            QFile keep(path());
            QVERIFY(keep.open(QIODevice::Append));
            keep.write("\n[Other]\nKeep=as it was\n");
        }
        // Two rounds, so that saving over a file the store has already rewritten must succeed too.
        for (const QString &server : { u"pop.first.example"_s, u"pop.second.example"_s }) {
            IniSettingsStore store(path(), App);
            store.write(App, Section, u"Server"_s, server);
            // Removing a key that does not exist is part of each save and must not make it fail.
            store.remove(App, Section, u"Gone"_s);
            QVERIFY(store.sync());
            IniSettingsStore reread(path(), App);
            QCOMPARE(reread.read(App, Section, u"Server"_s, QString()), server);
            QCOMPARE(reread.read(App, u"Other"_s, u"Keep"_s, QString()), u"as it was"_s);
        }
    }

    // Anything at the settings path but a regular file is neither opened (a FIFO would hang the
    // start) nor replaced.
    void notARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << u"fifo"_s;
        QTest::newRow("folder") << u"folder"_s;
        QTest::newRow("link to a FIFO") << u"link"_s;
    }
    void notARegularFile()
    {
        QFETCH(QString, kind);
        // For the "link" row the FIFO sits beside the settings path and a link points to it; for
        // "fifo" it is made at the path itself.
        const QString fifo = m_dir.filePath(u"pipe"_s);
        if (kind == u"folder")
            QVERIFY(QDir(m_dir.path()).mkdir(u"Vantro.ini"_s));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(kind == u"fifo" ? path() : fifo).constData(), 0600), 0);
        if (kind == u"link")
            QVERIFY(QFile::link(fifo, path()));
        // Records what kind of entry was there, so the check after the sync can prove it was not
        // replaced by a regular file.
        const QFileInfo before(path());

        IniSettingsStore store(path(), App);
        QVERIFY(store.problem().contains(path()));
        // Nothing is read from a non-regular file, so the default comes back.
        QCOMPARE(store.read(App, Section, u"Server"_s, u"default"_s), u"default"_s);
        store.write(App, Section, u"Server"_s, u"a"_s);
        QVERIFY(!store.sync());
        const QFileInfo after(path());
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isDir(), before.isDir());
        QVERIFY(!after.isFile());
        // cleanup() removes only a file, so the FIFO and the folder are removed here.
        QFile::remove(fifo);
        QDir(m_dir.path()).rmdir(u"Vantro.ini"_s);
    }

    void otherApplication()
    {
        writeFile(path(), "[Startup]\nServer=a\n");
        IniSettingsStore store(path(), App);
        // A store serves one application: reads for another give the default, a write for it makes
        // sync() fail, and the store's own values stay.
        QCOMPARE(store.read(u"Other"_s, Section, u"Server"_s, u"default"_s), u"default"_s);
        store.write(u"Other"_s, Section, u"Server"_s, u"b"_s);
        QVERIFY(!store.sync());
        QCOMPARE(store.read(App, Section, u"Server"_s, QString()), u"a"_s);
    }

    void removeAndListKeys()
    {
        writeFile(path(), "[Startup]\nServer=a\nUser=b\n[Other]\nServer=c\n");
        IniSettingsStore store(path(), App);
        // The section name matches without case, and the keys come back as spelled in the file, in
        // this order.
        QCOMPARE(store.keys(App, u"startup"_s), (QStringList { u"Server"_s, u"User"_s }));
        QCOMPARE(store.keys(App, u"Missing"_s), QStringList());
        QCOMPARE(store.keys(u"Other"_s, Section), QStringList());

        store.remove(App, Section, u"SERVER"_s); // names match without regard to case
        // Removing a key that is not there is ignored.
        store.remove(App, Section, u"Nothing"_s);
        QCOMPARE(store.keys(App, Section), QStringList { u"User"_s });
        QCOMPARE(store.read(App, Section, u"Server"_s, u"gone"_s), u"gone"_s);
        // Written again after a removal, a key is new.
        store.write(App, Section, u"Interval"_s, u"5"_s);
        QVERIFY(store.sync());
        // The whole file after the sync: Server is gone, sections and keys are in order, and a
        // blank line separates sections.
        QCOMPARE(fileContent(path()), "[Other]\nServer=c\n\n[Startup]\nInterval=5\nUser=b\n"_ba);

        store.remove(u"Other"_s, Section, u"User"_s);
        // A removal under another application's name is enough to make the next sync fail, even
        // for a key that does not exist.
        QVERIFY(!store.sync());
    }

    // Keys of the form "host:port" (QSettings writes ":" as "%3A") and "[v6]:port".
    void keysWithColonsAndBrackets()
    {
        // Each value also holds "=", which must come back as part of the value.
        const QStringList keys { u"127.0.0.1:995"_s, u"[::1]:1995"_s, u"pop.example.com:110"_s };
        {
            IniSettingsStore store(path(), App);
            for (const QString &key : keys)
                store.write(App, u"Pins"_s, key, key + u"=value"_s);
            QVERIFY(store.sync());
        }
        IniSettingsStore store(path(), App);
        // keys() gives the names decoded, with raw colons and brackets.
        QCOMPARE(store.keys(App, u"Pins"_s),
            (QStringList { u"127.0.0.1:995"_s, u"[::1]:1995"_s, u"pop.example.com:110"_s }));
        for (const QString &key : keys)
            QCOMPARE(store.read(App, u"Pins"_s, key, QString()), key + u"=value"_s);
        // A hand-written raw ":" is read as well.
        writeFile(path(), "[Pins]\npop.hand.example:995=x\n");
        QCOMPARE(
            IniSettingsStore(path(), App).read(App, u"Pins"_s, u"pop.hand.example:995"_s, QString()), u"x"_s);
    }

private:
    QString path() const { return m_dir.filePath(u"Vantro.ini"_s); }
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestIniSettingsStore)
#include "tst_inisettingsstore.moc"
