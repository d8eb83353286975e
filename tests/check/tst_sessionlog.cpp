// The session log holds message headers: it is written only to a regular file of the user's
// own, readable by the user alone, and never through a link planted at its name.
#include "check/SessionLog.h"

#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Permissions are set after writing, so the file is first created with the process defaults
    // and then given exactly these bits.
    QVERIFY(file.setPermissions(permissions));
}

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

class TestSessionLog : public QObject {
    Q_OBJECT
private slots:
    // Each row names what is set up at the log's path, whether open() must succeed, and a phrase
    // the refusal must contain; an empty phrase matches any message.
    void opened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("why"); // in the refusal
        QTest::newRow("new file") << u"new"_s << true << QString();
        QTest::newRow("new file under a umask that takes the owner's bits") << u"umask"_s << true << QString();
        QTest::newRow("existing file of its owner only") << u"private"_s << true << QString();
        QTest::newRow("existing file others may read") << u"readable"_s << false << u"others may read"_s;
        QTest::newRow("symbolic link to a file") << u"link"_s << false << u"symbolic link"_s;
        QTest::newRow("second name of a file") << u"hardlink"_s << false << u"more than one name"_s;
        // A FIFO must be refused, though its message is not checked.
        QTest::newRow("FIFO") << u"fifo"_s << false << QString();
    }
    void opened()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opened);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"session.log"_s);
        const QString other = dir.filePath(u"other"_s);
        if (kind == u"private")
            writeFile(path, "earlier\n", OwnerOnly);
        else if (kind == u"readable")
            writeFile(path, "earlier\n", OwnerOnly | QFile::ReadGroup | QFile::ReadOther);
        else if (kind == u"link" || kind == u"hardlink")
            writeFile(other, "someone else's\n", OwnerOnly);
        // link puts a symbolic link to "other" at the log's path; hardlink gives "other" a second
        // name there.
        if (kind == u"link")
            QVERIFY(QFile::link(other, path));
        else if (kind == u"hardlink")
            QCOMPARE(::link(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        else if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // For the "umask" row the mask takes every bit, even the owner's, yet the log must still
        // come out readable and writable by its owner; the other rows use 0077, and the old mask
        // is restored right after open().
        const mode_t oldMask = ::umask(kind == u"umask" ? 0777 : 0077);

        QString error;
        std::unique_ptr<SessionLog> log = SessionLog::open(path, &error);
        ::umask(oldMask);
        QCOMPARE(bool(log), opened);
        if (!log) {
            QVERIFY2(error.contains(why), qPrintable(error));
            // After a refusal the file behind a link keeps its content, so nothing was written
            // through the link.
            if (QFileInfo::exists(other))
                QCOMPARE(content(other), "someone else's\n"_ba);
            return;
        }
        // Writes client lines and the close, then destroys the log so everything is on disk before
        // it is read.
        log->client("USER bob\r\npass secret\r\n");
        log->closed();
        log.reset();
        // ReadUser and WriteUser describe the current user and are masked out, so only the owner
        // bits and the absence of group and other bits are compared.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), OwnerOnly);
        const QByteArray written = content(path);
        // Each client line is written after "C: " with a plain newline, the pass value masked, and
        // the close as "X".
        QVERIFY(written.endsWith("C: USER bob\nC: pass ******\nX\n"));
        // An existing private log is appended to, not truncated; every other opened case starts a
        // new file.
        QCOMPARE(written.startsWith("earlier\n"), kind == u"private");
    }
};

QTEST_GUILESS_MAIN(TestSessionLog)
#include "tst_sessionlog.moc"
