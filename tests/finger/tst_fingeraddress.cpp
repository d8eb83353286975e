// Reading finger addresses: the split into user and host, the author address of a sender
// text, and the test an author address must pass.
#include "finger/AuthorAddress.h"
#include "finger/FingerAddress.h"

#include <QtTest>

class TestFingerAddress : public QObject {
    Q_OBJECT
private slots:
    void splitFingerAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::newRow("plain") << "jo@example.org" << true << "jo"
                               << "example.org";
        // Spaces around the address are removed before the split.
        QTest::newRow("blanks around are removed") << "  jo@example.org  " << true << "jo"
                                                   << "example.org";
        // The trailing tab is not removed and stays on the end of the host.
        QTest::newRow("only blanks are trimmed") << "jo@example.org\t" << true << "jo"
                                                 << "example.org\t";
        // The split is at the first at sign, so any later one stays in the host.
        QTest::newRow("two at signs: host keeps the second") << "jo@mail@example.org" << true << "jo"
                                                             << "mail@example.org";
        // An empty user is accepted as long as the host has a dot.
        QTest::newRow("empty user") << "@example.org" << true << ""
                                    << "example.org";
        QTest::newRow("host without domain") << "jo@localhost" << false << ""
                                             << "";
        // A dot before the at sign does not count; the host itself needs one.
        QTest::newRow("dot only before the at sign") << "jo.doe@localhost" << false << ""
                                                     << "";
        QTest::newRow("no at sign") << "jo.example.org" << false << ""
                                    << "";
        QTest::newRow("empty") << "" << false << ""
                               << "";
    }
    void splitFingerAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QFETCH(QString, user);
        QFETCH(QString, host);
        // The :: picks the free function, since the slot's own name would otherwise hide it.
        const std::optional<FingerTarget> target = ::splitFingerAddress(address);
        QCOMPARE(target.has_value(), valid);
        // User and host are compared only when the split succeeded.
        if (target) {
            QCOMPARE(target->user, user);
            QCOMPARE(target->host, host);
        }
    }

    void extractAuthorAddress_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("address");
        QTest::newRow("name and address in angle brackets") << "Jo Doe <jo.doe@example.org>"
                                                            << "jo.doe@example.org";
        QTest::newRow("address and name in parentheses") << "jo.doe@example.org (Jo Doe)"
                                                         << "jo.doe@example.org";
        QTest::newRow("return path") << "<jo.doe@example.org>"
                                     << "jo.doe@example.org";
        QTest::newRow("address alone") << "jo.doe@example.org"
                                       << "jo.doe@example.org";
        // The first < and the first > after it are used even inside the display name, giving "x"
        // here.
        QTest::newRow("brackets in the display name win") << "Jo <x> Doe <jo.doe@example.org>"
                                                          << "x";
        QTest::newRow("first < to the first > after it") << "a<b <jo.doe@example.org>"
                                                         << "b <jo.doe@example.org";
        // Two characters between the brackets are too few, so the text falls back to its first
        // word, as the name-only rows below show.
        QTest::newRow("short brackets are not used") << "jo.doe@example.org <ab>"
                                                     << "jo.doe@example.org";
        QTest::newRow("display name without brackets") << "Jo Doe"
                                                       << "Jo";
        QTest::newRow("not available") << "Not Available"
                                       << "Not";
        // Empty in, empty out.
        QTest::newRow("empty") << ""
                               << "";
    }
    void extractAuthorAddress()
    {
        QFETCH(QString, sender);
        QFETCH(QString, address);
        QCOMPARE(ExtractAuthorAddress(sender), address);
    }

    void fingerableAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fingerable");
        // The rule these rows trace: at least three characters before the at sign, at least one
        // between it and the dot, and at least two after the dot; a second at sign in the host
        // does not matter.
        QTest::newRow("ordinary") << "jo.doe@example.org" << true;
        QTest::newRow("three before the at sign") << "joe@example.org" << true;
        QTest::newRow("two before the at sign") << "jo@example.org" << false;
        QTest::newRow("shortest host") << "joe@a.bc" << true;
        QTest::newRow("one character after the dot") << "joe@example.o" << false;
        QTest::newRow("dot right after the at sign") << "joe@.org" << false;
        QTest::newRow("no dot") << "joe@localhost" << false;
        QTest::newRow("second at sign in the host") << "joe@a@b.cd" << true;
        // A bare first word, with no at sign, is not fingerable.
        QTest::newRow("first word of a name") << "Not" << false;
    }
    void fingerableAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, fingerable);
        QCOMPARE(isFingerableAddress(address), fingerable);
    }
};

// No widgets are involved, so a core application is enough.
QTEST_GUILESS_MAIN(TestFingerAddress)
#include "tst_fingeraddress.moc"
