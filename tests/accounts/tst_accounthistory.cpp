// The account history: the rules of RecordAccount, removal, the search for removal and
// completion, and the lists as item models.
#include "accounts/AccountHistory.h"

#include <QAbstractItemModel>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One history row as the tests see it. The defaulted == compares all four fields, so QCOMPARE can
// compare whole lists of rows.
struct Entry {
    QString server;
    QString user;
    QByteArray password;
    qint32 count = 0;
    bool operator==(const Entry &) const = default;
};

// Builds the rows by index up to serverCount, reading each field through the history's accessors,
// so the server list decides how many rows there are.
QList<Entry> entries(const AccountHistory &h)
{
    QList<Entry> out;
    for (qsizetype i = 0; i < h.serverCount(); ++i)
        out.append({ h.server(i), h.userName(i), h.password(i).bytes(), h.rememberedCount(i) });
    return out;
}

// Adds the rows through append, which takes no count, so the count field of the given rows is not
// used here.
void fill(AccountHistory &h, const QList<Entry> &list)
{
    for (const Entry &e : list)
        QVERIFY(h.append(e.server, e.user, e.password));
}

// QCOMPARE prints a failing Entry through this overload, found by argument lookup in the same
// namespace. The output reads "server,user,password,count", with the password bytes read as
// Latin-1.
char *toString(const Entry &e)
{
    return QTest::toString(
        e.server + u',' + e.user + u',' + QString::fromLatin1(e.password) + u',' + QString::number(e.count));
}

} // namespace

// Lets Entry, and the lists of it, be used as QTest column types.
Q_DECLARE_METATYPE(Entry)

class TestAccountHistory : public QObject {
    Q_OBJECT
private slots:
    // RecordAccount updates every entry whose server and user both match exactly, case included,
    // and copies the given count and password into it. Otherwise it appends the account with count
    // 0. For example, with bob on A present, recording bob on B keeps the first row and appends
    // B,bob,x,0.
    void recordAccount_data()
    {
        QTest::addColumn<QList<Entry>>("before");
        QTest::addColumn<Entry>("checked");
        QTest::addColumn<QList<Entry>>("after");
        const Entry bobA { u"A"_s, u"bob"_s, "pw"_ba, 0 };
        const Entry annB { u"B"_s, u"ann"_s, "pa"_ba, 0 };
        QTest::newRow("new account appended with count 0")
            << QList<Entry> {} << Entry { u"A"_s, u"bob"_s, "pw"_ba, 7 } << QList<Entry> { bobA };
        QTest::newRow("same account takes count and password")
            << QList<Entry> { bobA, annB } << Entry { u"A"_s, u"bob"_s, "new"_ba, 40000 }
            << QList<Entry> { { u"A"_s, u"bob"_s, "new"_ba, 40000 }, annB };
        QTest::newRow("server and user known only apart")
            << QList<Entry> { bobA, annB } << Entry { u"A"_s, u"ann"_s, "x"_ba, 3 }
            << QList<Entry> { bobA, annB };
        QTest::newRow("new server, known user")
            << QList<Entry> { bobA } << Entry { u"B"_s, u"bob"_s, "x"_ba, 3 }
            << QList<Entry> { bobA, { u"B"_s, u"bob"_s, "x"_ba, 0 } };
        QTest::newRow("known server, new user")
            << QList<Entry> { bobA } << Entry { u"A"_s, u"cy"_s, "x"_ba, 3 }
            << QList<Entry> { bobA, { u"A"_s, u"cy"_s, "x"_ba, 0 } };
        QTest::newRow("every equal entry is updated")
            << QList<Entry> { bobA, annB, bobA } << Entry { u"A"_s, u"bob"_s, "x"_ba, 2 }
            << QList<Entry> { { u"A"_s, u"bob"_s, "x"_ba, 2 }, annB, { u"A"_s, u"bob"_s, "x"_ba, 2 } };
        QTest::newRow("comparison is case-sensitive")
            << QList<Entry> { bobA } << Entry { u"a"_s, u"Bob"_s, "x"_ba, 2 }
            << QList<Entry> { bobA, { u"a"_s, u"Bob"_s, "x"_ba, 0 } };
    }
    // The name and password counts must grow with the server list, so all three lists stay the
    // same length.
    void recordAccount()
    {
        QFETCH(QList<Entry>, before);
        QFETCH(Entry, checked);
        QFETCH(QList<Entry>, after);
        AccountHistory h;
        fill(h, before);
        h.RecordAccount(checked.server, checked.user, checked.password, checked.count);
        QCOMPARE(entries(h), after);
        QCOMPARE(h.nameCount(), after.size());
        QCOMPARE(h.passwordCount(), after.size());
    }

    // findForRemoval returns the lowest index where both server and user match case-sensitively,
    // or -1. After removeAt(0), the later duplicate moves from index 2 to index 1.
    void removal()
    {
        AccountHistory h;
        fill(h, { { u"A"_s, u"bob"_s, "1"_ba }, { u"B"_s, u"ann"_s, "2"_ba }, { u"A"_s, u"bob"_s, "3"_ba } });
        QCOMPARE(h.findForRemoval(u"A"_s, u"bob"_s), 0);
        QCOMPARE(h.findForRemoval(u"A"_s, u"ann"_s), -1);
        QCOMPARE(h.findForRemoval(u"b"_s, u"ann"_s), -1);
        h.removeAt(0);
        QCOMPARE(entries(h), (QList<Entry> { { u"B"_s, u"ann"_s, "2"_ba }, { u"A"_s, u"bob"_s, "3"_ba } }));
    }

    // Lists of different lengths, as a store may hold them: each loses entry i only when
    // it has one, and a missing part reads as empty.
    void unequalLists()
    {
        // Three servers, one name and two passwords.
        AccountHistory h;
        h.restore({ u"A"_s, u"B"_s, u"C"_s }, { u"bob"_s }, { "1"_ba, "2"_ba });
        QCOMPARE(h.userName(2), QString());
        QCOMPARE(h.password(2), AccountPassword());
        // A missing user reads as an empty string, so an empty user matches it.
        QCOMPARE(h.findForRemoval(u"C"_s, QString()), 2);
        // Index 1 comes out of the server and password lists. The name list has no index 1 and
        // keeps its single entry.
        h.removeAt(1);
        QCOMPARE(h.servers(), (QStringList { u"A"_s, u"C"_s }));
        QCOMPARE(h.userNames(), QStringList { u"bob"_s });
        QCOMPARE(h.passwords(), QList<AccountPassword> { "1"_ba });
    }

    // The typed text is a pattern matched against the start of each server name: "?" stands for
    // any character, "#" for a digit, and brackets for a set. The lowest matching index wins. For
    // example, "pop#" matches "pop3.example" at index 0. An unclosed bracket matches nothing.
    void completion_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index");
        QTest::newRow("lowest matching index") << u"alp"_s << 1;
        QTest::newRow("whole server") << u"alphabet"_s << 2;
        QTest::newRow("empty text takes the first") << QString() << 0;
        QTest::newRow("case-sensitive") << u"ALP"_s << -1;
        QTest::newRow("wildcard typed") << u"a?p"_s << 1;
        QTest::newRow("digit wildcard") << u"pop#"_s << 0;
        QTest::newRow("set") << u"[ab]lphab"_s << 2;
        QTest::newRow("unclosed bracket matches nothing") << u"alp["_s << -1;
        QTest::newRow("no entry") << u"x"_s << -1;
    }
    // Index 0 is the pop3 server, index 1 is alpha1 and index 2 is alphabet; "alp" matches the
    // last two and gives 1.
    void completion()
    {
        QFETCH(QString, typed);
        QFETCH(int, index);
        AccountHistory h;
        fill(h,
            { { u"pop3.example"_s, u"u"_s, {} }, { u"alpha1"_s, u"bob"_s, {} },
                { u"alphabet"_s, u"ann"_s, {} } });
        QCOMPARE(h.firstCompletion(typed), index);
    }

    void modelsShowTheLists()
    {
        AccountHistory h;
        fill(h, { { u"A"_s, u"bob"_s, "1"_ba } });
        // Recording the same account again sets its count to 70000. The name model shows this
        // count under Qt::UserRole.
        h.RecordAccount(u"A"_s, u"bob"_s, "1"_ba, 70000);
        QAbstractItemModel *servers = h.serverModel();
        QAbstractItemModel *names = h.nameModel();
        QCOMPARE(servers->rowCount(), 1);
        QCOMPARE(servers->index(0, 0).data().toString(), u"A"_s);
        QCOMPARE(names->index(0, 0).data().toString(), u"bob"_s);
        QCOMPARE(names->index(0, 0).data(Qt::UserRole).toInt(), 70000);

        QSignalSpy inserted(servers, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(names, &QAbstractItemModel::rowsRemoved);
        QSignalSpy about(&h, &AccountHistory::aboutToChange);
        QSignalSpy changed(&h, &AccountHistory::changed);
        // A new account inserts one row into the server model.
        h.RecordAccount(u"B"_s, u"ann"_s, {}, 0);
        QCOMPARE(inserted.size(), 1);
        h.removeAt(0);
        QCOMPARE(removed.size(), 1);
        // Two changes, a record and a removal, give two signals of each kind.
        QCOMPARE(about.size(), 2);
        QCOMPARE(changed.size(), 2);
    }

    // restore cuts every list at MaxEntries. Once the history is full, append returns false and
    // RecordAccount adds nothing.
    void listsAreBounded()
    {
        AccountHistory h;
        QStringList many;
        for (int i = 0; i < AccountHistory::MaxEntries + 5; ++i)
            many.append(QString::number(i));
        // No passwords are given, so the password list stays empty while the other two are cut to
        // the limit.
        h.restore(many, many, {});
        QCOMPARE(h.serverCount(), AccountHistory::MaxEntries);
        QCOMPARE(h.nameCount(), AccountHistory::MaxEntries);
        QVERIFY(!h.append(u"x"_s, u"y"_s, {}));
        h.RecordAccount(u"x"_s, u"y"_s, {}, 0);
        QCOMPARE(h.serverCount(), AccountHistory::MaxEntries);
        // The password count is still 0: the refused RecordAccount added no password either.
        QCOMPARE(h.passwordCount(), 0);
    }
};

// Runs under a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(TestAccountHistory)
#include "tst_accounthistory.moc"
