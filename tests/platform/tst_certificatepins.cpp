// Trusted certificates in the settings file: their own section, one key per "host:port",
// fingerprints read in any hand-edited form, and forgetting every port of a host.
#include "platform/CertificatePins.h"
#include "platform/IniSettingsStore.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Two different 64-digit upper-case hex fingerprints. The "as stored" row shows that normalized()
// returns this form unchanged, so the tests can compare results against them directly.
const QByteArray PinA = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
const QByteArray PinB = "FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210";

// Returns the raw bytes, or an empty array when the file cannot be opened, so a missing file shows
// up in a comparison instead of failing here.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY here returns only from this helper, so a failed open is reported and the calling test
// goes on to its own checks.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestCertificatePins : public QObject {
    Q_OBJECT
private slots:
    // Each test starts without the settings file, so no pin from an earlier test or data row can
    // be found by the next one.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(path());
    }

    // Each row pairs hand-written fingerprint text with the pin normalized() must give; an empty
    // expected pin means the text is rejected.
    void normalized_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("pin");
        QTest::newRow("as stored") << PinA << PinA;
        QTest::newRow("lower case") << PinA.toLower() << PinA;
        // Builds the form "01:23:…:ef", lower-case pairs joined by colons. For 64 digits that is
        // 32 pairs and 31 colons, 95 characters in all.
        QByteArray colons;
        for (qsizetype i = 0; i < PinA.size(); i += 2)
            colons += (i ? ":" : "") + PinA.mid(i, 2).toLower();
        QTest::newRow("colons, as openssl prints it") << colons << PinA;
        // Blanks before the pin, after its 32nd digit and at the end must all be dropped.
        QTest::newRow("blanks") << " " + PinA.left(32) + " " + PinA.mid(32) + " " << PinA;
        // 62 digits, 66 digits, a non-hex 64th character and 40 digits are all rejected, so only
        // exactly 64 hex digits make a pin.
        QTest::newRow("too short") << PinA.left(62) << QByteArray();
        QTest::newRow("too long") << PinA + "00" << QByteArray();
        QTest::newRow("not hex") << PinA.left(63) + "G" << QByteArray();
        QTest::newRow("SHA-1 length") << PinA.left(40) << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void normalized()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, pin);
        QCOMPARE(CertificatePins::normalized(text), pin);
    }

    void trustStoresAtOnceInItsOwnSection()
    {
        // The other sections are written by hand first, so the test can check that storing pins
        // leaves them untouched.
        writeFile(path(), "[Startup]\nServer=pop3s://pop.example.com\nUser=ann\n[Other]\nKey=x\n");
        IniSettingsStore store(path(), u"Vantro"_s);
        CertificatePins pins(store);
        // A lower-case pin is accepted and stored in upper case, as pinFor() returns PinA below.
        QVERIFY(pins.trust(u"pop.example.com:995"_s, PinA.toLower()));
        QVERIFY(pins.trust(u"[::1]:1995"_s, PinB));

        // Written without any further sync, the other sections as they were.
        IniSettingsStore reread(path(), u"Vantro"_s);
        // A second store reads the file fresh, which proves trust() wrote at once, with no sync()
        // call.
        QCOMPARE(CertificatePins(reread).pinFor(u"pop.example.com:995"_s), PinA);
        QCOMPARE(CertificatePins(reread).pinFor(u"[::1]:1995"_s), PinB);
        QCOMPARE(reread.read(u"Vantro"_s, u"Startup"_s, u"Server"_s, {}), u"pop3s://pop.example.com"_s);
        QCOMPARE(reread.read(u"Vantro"_s, u"Startup"_s, u"User"_s, {}), u"ann"_s);
        QCOMPARE(reread.read(u"Vantro"_s, u"Other"_s, u"Key"_s, {}), u"x"_s);
        const QByteArray file = fileContent(path());
        // In the file the keys are percent-encoded ("[" as %5B, ":" as %3A) and appear in this
        // order under their own section.
        QVERIFY2(file.contains("[TrustedCertificates]\n%5B%3A%3A1%5D%3A1995=" + PinB
                     + "\npop.example.com%3A995=" + PinA + "\n"),
            file.constData());

        // Pins are per host and port: another port of a trusted host, or another host, has none.
        QCOMPARE(pins.pinFor(u"pop.example.com:110"_s), QByteArray());
        QCOMPARE(pins.pinFor(u"other.example.com:995"_s), QByteArray());
        // A rejected fingerprint returns false and leaves the earlier pin in place.
        QVERIFY(!pins.trust(u"pop.example.com:995"_s, "not a fingerprint"));
        QCOMPARE(pins.pinFor(u"pop.example.com:995"_s), PinA);
    }

    void handEditedValuesAreRead()
    {
        QByteArray colons;
        for (qsizetype i = 0; i < PinB.size(); i += 2)
            colons += (i ? ":" : "") + PinB.mid(i, 2).toLower();
        // The hand-written file has a lower-case section name, a raw colon in one key, an
        // upper-case encoded host in another, and a colon-separated value.
        writeFile(path(),
            "[trustedcertificates]\n"
            "pop.example.com:995="
                + colons
                + "\n" // a raw ":" in the key, colons in the value
                  "POP.OTHER.EXAMPLE%3A995="
                + PinA.toLower()
                + "\n"
                  "broken.example:995=12:34\n");
        IniSettingsStore store(path(), u"Vantro"_s);
        CertificatePins pins(store);
        QCOMPARE(pins.pinFor(u"pop.example.com:995"_s), PinB);
        // The host written in capitals matches a lower-case lookup.
        QCOMPARE(pins.pinFor(u"pop.other.example:995"_s), PinA);
        // "12:34" is no valid fingerprint, so this key gives no pin even though it exists.
        QCOMPARE(pins.pinFor(u"broken.example:995"_s), QByteArray());
    }

    // Each row names the host to forget and the keys expected to remain, in the order keys() lists
    // them.
    void forgetHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("left");
        // Only the exact host goes: "pop.example.com.evil" and "pop2.example.com" start with the
        // same letters but stay.
        QTest::newRow("name, every port")
            << u"pop.example.com"_s
            << QStringList { u"[::1]:995"_s, u"pop.example.com.evil:995"_s, u"pop2.example.com:995"_s };
        QTest::newRow("name in capitals")
            << u"POP.Example.com"_s
            << QStringList { u"[::1]:995"_s, u"pop.example.com.evil:995"_s, u"pop2.example.com:995"_s };
        QTest::newRow("IPv6 in brackets")
            << u"[::1]"_s
            << QStringList { u"pop.example.com.evil:995"_s, u"pop.example.com:110"_s,
                   u"pop.example.com:995"_s, u"pop2.example.com:995"_s };
        // The bare IPv6 address forgets the same key as its bracketed form.
        QTest::newRow("bare IPv6") << u"::1"_s
                                   << QStringList { u"pop.example.com.evil:995"_s, u"pop.example.com:110"_s,
                                          u"pop.example.com:995"_s, u"pop2.example.com:995"_s };
        // For an unknown host forgetHost() still returns true and nothing is removed.
        QTest::newRow("unknown host")
            << u"nowhere.example"_s
            << QStringList { u"[::1]:995"_s, u"pop.example.com.evil:995"_s, u"pop.example.com:110"_s,
                   u"pop.example.com:995"_s, u"pop2.example.com:995"_s };
    }
    void forgetHost()
    {
        QFETCH(QString, host);
        QFETCH(QStringList, left);
        writeFile(path(), "[Startup]\nServer=pop.example.com\n");
        {
            IniSettingsStore store(path(), u"Vantro"_s);
            CertificatePins pins(store);
            for (const char *key : { "pop.example.com:995", "pop.example.com:110", "pop2.example.com:995",
                     "pop.example.com.evil:995", "[::1]:995" })
                QVERIFY(pins.trust(QString::fromLatin1(key), PinA));
            QVERIFY(pins.forgetHost(host));
        }
        IniSettingsStore store(path(), u"Vantro"_s);
        QCOMPARE(store.keys(u"Vantro"_s, CertificatePins::Section), left);
        // Forgetting pins must not touch the Startup section.
        QCOMPARE(store.read(u"Vantro"_s, u"Startup"_s, u"Server"_s, {}), u"pop.example.com"_s);
    }

private:
    QString path() const { return m_dir.filePath(u"Vantro.ini"_s); }
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestCertificatePins)
#include "tst_certificatepins.moc"
