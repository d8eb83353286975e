// Reading the server text: plain "host[:port]", "pop3s://" and "pop3://", and the pin key.
#include "platform/ServerAddress.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using Security = ServerAddress::Security;
// QTest stores column values in QVariant, so Security must be a declared metatype before
// addColumn<Security> and QFETCH can use it.
Q_DECLARE_METATYPE(ServerAddress::Security)

class TestServerAddress : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Security>("security");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        const Security plain = Security::Plain;
        const Security tls = Security::ImplicitTls;
        const Security stls = Security::StartTls;

        // Plain, as it always was.
        QTest::newRow("bare host") << u"pop.example.com"_s << plain << u"pop.example.com"_s << 110;
        QTest::newRow("host and port") << u"pop.example.com:1110"_s << plain << u"pop.example.com"_s << 1110;
        // Blanks are trimmed before anything else is read, so they reach neither the host nor the
        // port.
        QTest::newRow("blanks around") << u"  pop.example.com  "_s << plain << u"pop.example.com"_s << 110;
        QTest::newRow("bracketed IPv6 and port") << u"[::1]:1110"_s << plain << u"::1"_s << 1110;
        QTest::newRow("bracketed IPv6") << u"[::1]"_s << plain << u"::1"_s << 110;
        // A bare IPv6 address has several colons, so its last group is not taken as a port:
        // "fe80::1" keeps port 110 instead of becoming host "fe80:" with port 1.
        QTest::newRow("bare IPv6 keeps the default") << u"fe80::1"_s << plain << u"fe80::1"_s << 110;
        // 70000 is above 65535, so the text is not split at all: the whole of it, colon included,
        // stays the host, and the default 110 applies.
        QTest::newRow("port out of range is part of the name")
            << u"host:70000"_s << plain << u"host:70000"_s << 110;
        QTest::newRow("port 0 is part of the name") << u"host:0"_s << plain << u"host:0"_s << 110;
        QTest::newRow("empty port") << u"host:"_s << plain << u"host:"_s << 110;
        QTest::newRow("letters as port") << u"host:pop"_s << plain << u"host:pop"_s << 110;
        // When the port after the brackets is unusable, the brackets are not stripped either and
        // the whole text is the host.
        QTest::newRow("bad port after brackets") << u"[::1]:x"_s << plain << u"[::1]:x"_s << 110;
        // Empty text is no error: it gives an empty host with the plain default port.
        QTest::newRow("empty") << QString() << plain << QString() << 110;
        QTest::newRow("another scheme is a name") << u"imap://host"_s << plain << u"imap://host"_s << 110;
        QTest::newRow("pop3s without slashes is a name")
            << u"pop3s:host"_s << plain << u"pop3s:host"_s << 110;

        // Implicit TLS.
        QTest::newRow("pop3s") << u"pop3s://pop.example.com"_s << tls << u"pop.example.com"_s << 995;
        QTest::newRow("pop3s with port")
            << u"pop3s://pop.example.com:1995"_s << tls << u"pop.example.com"_s << 1995;
        // The scheme is matched in any case, while the host keeps its case here; only hostPort()
        // lowers it.
        QTest::newRow("pop3s in capitals")
            << u"POP3S://Pop.Example.com"_s << tls << u"Pop.Example.com"_s << 995;
        QTest::newRow("pop3s mixed case") << u"Pop3S://host:2"_s << tls << u"host"_s << 2;
        QTest::newRow("pop3s trailing slash") << u"pop3s://host/"_s << tls << u"host"_s << 995;
        QTest::newRow("pop3s port and trailing slash") << u"pop3s://host:1995/"_s << tls << u"host"_s << 1995;
        QTest::newRow("pop3s bracketed IPv6 and port") << u"pop3s://[::1]:1995"_s << tls << u"::1"_s << 1995;
        QTest::newRow("pop3s bracketed IPv6") << u"pop3s://[::1]"_s << tls << u"::1"_s << 995;
        QTest::newRow("pop3s bracketed IPv6, slash") << u"pop3s://[::1]/"_s << tls << u"::1"_s << 995;
        QTest::newRow("pop3s bare IPv6") << u"pop3s://fe80::1"_s << tls << u"fe80::1"_s << 995;
        QTest::newRow("pop3s bad port") << u"pop3s://host:x"_s << tls << u"host:x"_s << 995;
        QTest::newRow("pop3s blanks around") << u" pop3s://host "_s << tls << u"host"_s << 995;
        // A scheme with nothing after it gives an empty host, yet it still sets the security and
        // the port 995.
        QTest::newRow("pop3s without host") << u"pop3s://"_s << tls << QString() << 995;

        // STLS.
        QTest::newRow("pop3") << u"pop3://pop.example.com"_s << stls << u"pop.example.com"_s << 110;
        QTest::newRow("pop3 with port")
            << u"pop3://pop.example.com:1110"_s << stls << u"pop.example.com"_s << 1110;
        QTest::newRow("pop3 in capitals") << u"POP3://HOST"_s << stls << u"HOST"_s << 110;
        QTest::newRow("pop3 trailing slash") << u"pop3://host:1110/"_s << stls << u"host"_s << 1110;
        QTest::newRow("pop3 bracketed IPv6 and port") << u"pop3://[::1]:1110"_s << stls << u"::1"_s << 1110;
        QTest::newRow("pop3 bracketed IPv6") << u"pop3://[2001:db8::2]"_s << stls << u"2001:db8::2"_s << 110;
    }
    // Beyond the three fields, isSecure() must be true for both ImplicitTls and StartTls and false
    // only for Plain.
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Security, security);
        QFETCH(QString, host);
        QFETCH(int, port);
        const ServerAddress address = ServerAddress::parse(text);
        QCOMPARE(address.security, security);
        QCOMPARE(address.host, host);
        // QCOMPARE needs both sides of one type, so the port field is turned into the int of the
        // column.
        QCOMPARE(int(address.port), port);
        QCOMPARE(address.isSecure(), security != Security::Plain);
    }

    // The second argument replaces 110 only for plain text without a port: an explicit port still
    // wins, and the two schemes keep 995 and 110.
    void plainDefaultPortIsTheCallers()
    {
        QCOMPARE(ServerAddress::parse(u"host"_s, 2110).port, quint16(2110));
        QCOMPARE(ServerAddress::parse(u"host:7"_s, 2110).port, quint16(7));
        // The secure forms have their own standard ports.
        QCOMPARE(ServerAddress::parse(u"pop3s://host"_s, 2110).port, quint16(995));
        QCOMPARE(ServerAddress::parse(u"pop3://host"_s, 2110).port, quint16(110));
    }

    // The key always has a port, a lower-case host, and IPv6 in brackets, so differently written
    // texts for one server give one key.
    void hostPort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("name, default port") << u"pop3s://pop.example.com"_s << u"pop.example.com:995"_s;
        QTest::newRow("name in lower case") << u"pop3s://Pop.Example.COM:1995"_s << u"pop.example.com:1995"_s;
        QTest::newRow("IPv4") << u"pop3://127.0.0.1:1110"_s << u"127.0.0.1:1110"_s;
        QTest::newRow("IPv6 in brackets") << u"pop3s://[::1]:1995"_s << u"[::1]:1995"_s;
        QTest::newRow("bare IPv6 in brackets") << u"pop3s://FE80::1"_s << u"[fe80::1]:995"_s;
        QTest::newRow("plain") << u"host"_s << u"host:110"_s;
    }
    // The key is taken from the parsed address, so the parse rules above decide it too.
    void hostPort()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(ServerAddress::parse(text).hostPort(), key);
    }
};

QTEST_GUILESS_MAIN(TestServerAddress)
#include "tst_serveraddress.moc"
