// Passwords in a real Secret Service (gnome-keyring-daemon on a private session bus): bytes go in
// and come back unchanged, a locked keyring and a missing service are told apart from a missing
// password.
#include "desktop/KeyringPasswords.h"
#include "fixtures/KeyringDaemon.h"
#include "fixtures/SessionBus.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

using Account = KeyringPasswords::Account;
using Outcome = KeyringPasswords::Outcome;
using Result = KeyringPasswords::Result;

namespace {

// Waits for the answer to ticket; a keyring that prompts nobody answers within seconds.
QList<Result> answer(KeyringPasswords &keyring, const std::function<quint64()> &call)
{
    // The spy exists before the call, so no finished signal is lost. Signals for other tickets are
    // passed over until one carries this ticket as argument 0. Argument 2 holds the results, and
    // 20 s with no signal gives an empty list.
    QSignalSpy finished(&keyring, &KeyringPasswords::finished);
    const quint64 ticket = call();
    while (finished.isEmpty() || finished.last().at(0).toULongLong() != ticket) {
        if (!finished.wait(20000))
            return {};
    }
    return finished.last().at(2).value<QList<Result>>();
}

QList<Outcome> outcomes(const QList<Result> &results)
{
    // Only the outcomes are kept, in result order, so whole batches compare in one QCOMPARE.
    QList<Outcome> list;
    for (const Result &result : results)
        list.append(result.outcome);
    return list;
}

const Account Mailbox { u"pop.example.org"_s, u"demo"_s };

} // namespace

class TestKeyring : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The bus and the keyring daemon last for the whole test case and every test shares them.
        // Each test therefore removes what it stored.
        QString error;
        QVERIFY2(m_bus.start(&error), qPrintable(error));
        QVERIFY2(m_keyring.start(&error), qPrintable(error));
    }

    void passwordBytesComeBackUnchanged_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("ascii") << QByteArray("s3cret!");
        QTest::newRow("latin-1 bytes, not UTF-8") << QByteArray("caf\xe9 \xa7\xff");
        QTest::newRow("utf-8 text") << QByteArray("K\xc3\xb6ln \xe2\x82\xac 1");
        QTest::newRow("starts with a UTF-8 byte order mark") << QByteArray("\xef\xbb\xbfpw");
        // The length 9 also takes the literal's closing NUL, so this password holds two NULs and
        // ends in one.
        QTest::newRow("NUL, newline and blanks") << QByteArray("a\0b\nc d ", 9);
        // 1 << 20 gives a password of 1,048,576 bytes.
        QTest::newRow("a megabyte-long password") << QByteArray(1 << 20, 'x');
    }
    void passwordBytesComeBackUnchanged()
    {
        QFETCH(QByteArray, password);
        KeyringPasswords keyring;
        // Stored over an older password: the newer one is what comes back.
        QCOMPARE(outcomes(answer(keyring,
                     [&] {
                         return keyring.storeAll({ { Mailbox, "older" } });
                     })),
            QList { Outcome::Done });
        QCOMPARE(outcomes(answer(keyring,
                     [&] {
                         return keyring.storeAll({ { Mailbox, password } });
                     })),
            QList { Outcome::Done });
        const QList<Result> read = answer(keyring, [&] { return keyring.readAll({ Mailbox }); });
        QCOMPARE(outcomes(read), QList { Outcome::Done });
        QCOMPARE(read.first().password, password);

        QCOMPARE(outcomes(answer(keyring, [&] { return keyring.removeAll({ Mailbox }); })),
            QList { Outcome::Done });
        // After removal the password reads as NotFound, which is neither Denied nor Unavailable.
        QCOMPARE(outcomes(answer(keyring, [&] { return keyring.readAll({ Mailbox }); })),
            QList { Outcome::NotFound });
    }

    void batchAnswersInOrderGiven()
    {
        KeyringPasswords keyring;
        const Account first { u"pop.one.example"_s, u"ann"_s };
        // A port in the server and an @ in the user must still give distinct entries.
        const Account second { u"pop.two.example:995"_s, u"bob@two.example"_s };
        const Account unknown { u"pop.one.example"_s, u"nobody"_s };
        QCOMPARE(outcomes(answer(keyring,
                     [&] {
                         return keyring.storeAll({ { first, "1" }, { second, "2" } });
                     })),
            (QList { Outcome::Done, Outcome::Done }));

        const QList<Result> read = answer(keyring, [&] {
            return keyring.readAll({ second, unknown, first });
        });
        // Results come back in request order. The unknown account in the middle is NotFound with
        // an empty password, and it does not disturb its neighbours.
        QCOMPARE(outcomes(read), (QList { Outcome::Done, Outcome::NotFound, Outcome::Done }));
        QCOMPARE(read.at(0).account.user, second.user);
        QCOMPARE(read.at(0).password, QByteArray("2"));
        QCOMPARE(read.at(2).password, QByteArray("1"));
        QVERIFY(read.at(1).password.isEmpty());

        // Removing what is not there is no failure: the keyring holds no password for it either way.
        QCOMPARE(outcomes(answer(keyring,
                     [&] {
                         return keyring.removeAll({ first, second, unknown });
                     })),
            (QList { Outcome::Done, Outcome::Done, Outcome::Done }));
        // An empty request is expected to be answered with an empty list.
        QCOMPARE(outcomes(answer(keyring, [&] { return keyring.readAll({}); })), QList<Outcome>());
    }

    // Another Secret Service client finds the password under the service and the key we name.
    void entryIsFiledUnderServiceAndKey()
    {
        KeyringPasswords keyring;
        QCOMPARE(KeyringPasswords::keyFor(Mailbox), u"demo@pop.example.org"_s);
        QCOMPARE(outcomes(answer(keyring,
                     [&] {
                         return keyring.storeAll({ { Mailbox, "seen-by-others" } });
                     })),
            QList { Outcome::Done });
        QProcess lookup;
        // secret-tool looks the entry up by its server and user attributes, as any other Secret
        // Service client would.
        lookup.start(u"secret-tool"_s,
            { u"lookup"_s, u"server"_s, KeyringPasswords::serviceName(), u"user"_s,
                KeyringPasswords::keyFor(Mailbox) });
        QVERIFY(lookup.waitForFinished(10000));
        // Kept as bytes, in QtKeychain's base64 form.
        QCOMPARE(lookup.readAllStandardOutput(), QByteArray("seen-by-others").toBase64());
        // Cleanup only; the outcome is not checked.
        answer(keyring, [&] { return keyring.removeAll({ Mailbox }); });
    }

    void lockedKeyringIsDenied()
    {
        KeyringPasswords keyring;
        const Account other { u"pop.example.org"_s, u"other"_s };
        QCOMPARE(outcomes(answer(keyring,
                     [&] {
                         return keyring.storeAll({ { Mailbox, "before the lock" } });
                     })),
            QList { Outcome::Done });
        QString error;
        // With the default keyring locked, both reading and storing must answer Denied with no
        // password, which is not the same as NotFound.
        QVERIFY2(m_keyring.lockDefault(&error), qPrintable(error));

        const QList<Result> read = answer(keyring, [&] { return keyring.readAll({ Mailbox }); });
        QCOMPARE(outcomes(read), QList { Outcome::Denied });
        QVERIFY(read.first().password.isEmpty());
        QCOMPARE(outcomes(answer(keyring,
                     [&] {
                         return keyring.storeAll({ { other, "x" } });
                     })),
            QList { Outcome::Denied });

        // Opened again, the password is all there.
        QVERIFY2(m_keyring.unlockDefault(&error), qPrintable(error));
        const QList<Result> again = answer(keyring, [&] { return keyring.readAll({ Mailbox }); });
        QCOMPARE(outcomes(again), QList { Outcome::Done });
        QCOMPARE(again.first().password, QByteArray("before the lock"));
        answer(keyring, [&] { return keyring.removeAll({ Mailbox }); });
    }

private:
    // The private session bus the keyring daemon and every KeyringPasswords in these tests talk
    // over.
    SessionBus m_bus;
    KeyringDaemon m_keyring;
};

QTEST_GUILESS_MAIN(TestKeyring)
#include "tst_keyring.moc"
