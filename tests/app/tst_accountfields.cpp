// The account fields of the main window, driven like a user: typing into the real server
// combo box, picking from its list, removing the shown account.
#include "app/AccountFields.h"
#include "accounts/AccountHistory.h"
#include "accounts/AccountPassword.h"
#include "support/RecordingPrompts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct Entry {
    QString server;
    QString user;
    QByteArray password;
};

} // namespace

// Declared before any use: a data column of this type instantiates its meta-type id.
Q_DECLARE_METATYPE(QList<Entry>)

namespace {

// The account fields as the main window has them, on a shown window so keys and focus work.
struct Window {
    explicit Window(const QList<Entry> &history)
    {
        for (const Entry &e : history)
            accounts.append(e.server, e.user, e.password);
        server = new QComboBox(&widget);
        name = new QComboBox(&widget);
        name->setEditable(true);
        password = new QLineEdit(&widget);
        password->setEchoMode(QLineEdit::Password);
        remove = new QPushButton(u"&Remove This User"_s, &widget);
        elsewhere = new QLineEdit(&widget);
        fields = std::make_unique<AccountFields>(server, name, password, remove, accounts, prompts);
        widget.show();
        widget.activateWindow();
        ready = QTest::qWaitForWindowActive(&widget);
        server->setFocus();
    }

    QLineEdit *serverEdit() const { return server->lineEdit(); }
    QStringList shown() const { return { serverEdit()->text(), name->currentText(), password->text() }; }

    void pick(int row)
    {
        server->showPopup();
        QAbstractItemView *view = server->view();
        QTest::mouseClick(
            view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    }

    AccountHistory accounts;
    RecordingPrompts prompts;
    QWidget widget;
    QComboBox *server;
    QComboBox *name;
    QLineEdit *password;
    QPushButton *remove;
    QLineEdit *elsewhere;
    std::unique_ptr<AccountFields> fields;
    bool ready = false;
};

const QList<Entry> AlphaEntries { { u"alpha1"_s, u"bob"_s, "b\xe9-pass"_ba },
    { u"alphabet"_s, u"ann"_s, "a-pass"_ba } };

} // namespace

class TestAccountFields : public QObject {
    Q_OBJECT
private slots:
    void typingCompletes()
    {
        Window w(AlphaEntries);
        QVERIFY(w.ready);
        w.accounts.RecordAccount(u"alpha1"_s, u"bob"_s, "b\xe9-pass"_ba, 4);
        QSignalSpy counts(w.fields.get(), &AccountFields::rememberedCountChosen);

        QTest::keyClicks(w.server, u"alp"_s);
        QCOMPARE(w.shown(), (QStringList { u"alpha1"_s, u"bob"_s, u"b\u00e9-pass"_s }));
        QCOMPARE(w.fields->password(), "b\xe9-pass"_ba);
        QCOMPARE(w.serverEdit()->selectedText(), u"ha1"_s);
        QCOMPARE(w.serverEdit()->selectionStart(), 3);
        QVERIFY(!counts.isEmpty());
        QCOMPARE(counts.last().first().toInt(), 4);

        // Backspace takes the highlighted tail and does not complete again.
        counts.clear();
        QTest::keyClick(w.server, Qt::Key_Backspace);
        QCOMPARE(w.serverEdit()->text(), u"alp"_s);
        QVERIFY(counts.isEmpty());

        // Nothing begins with "alpx": the other fields stay as they are.
        QTest::keyClick(w.server, Qt::Key_X);
        QCOMPARE(w.shown(), (QStringList { u"alpx"_s, u"bob"_s, u"b\u00e9-pass"_s }));
        QVERIFY(counts.isEmpty());

        // Typing again after a miss completes again.
        QTest::keyClick(w.server, Qt::Key_Backspace);
        QTest::keyClicks(w.server, u"hab"_s);
        QCOMPARE(w.shown(), (QStringList { u"alphabet"_s, u"ann"_s, u"a-pass"_s }));
        QCOMPARE(w.serverEdit()->selectedText(), u"et"_s);
    }

    void invalidPatternFindsNothing()
    {
        Window w({ { u"[x]"_s, u"bob"_s, "pw"_ba } });
        QVERIFY(w.ready);
        QTest::keyClicks(w.server, u"["_s);
        QCOMPARE(w.shown(), (QStringList { u"["_s, QString(), QString() }));
    }

    // The lowest entry whose server begins with the picked text is taken.
    void pickTakesFirstMatchingEntry()
    {
        Window w({ { u"A"_s, u"bob"_s, "b-pass"_ba }, { u"A"_s, u"ann"_s, "a-pass"_ba } });
        QVERIFY(w.ready);
        w.pick(1);
        QCOMPARE(w.shown(), (QStringList { u"A"_s, u"bob"_s, u"b-pass"_s }));
    }

    // Leaving the field with a text that is an entry's server is no pick.
    void leavingTheFieldDoesNotComplete()
    {
        Window w({ { u"alpha1"_s, u"bob"_s, "b-pass"_ba }, { u"alp"_s, u"ann"_s, "a-pass"_ba } });
        QVERIFY(w.ready);
        QTest::keyClicks(w.server, u"alp"_s);
        QTest::keyClick(w.server, Qt::Key_Delete);
        QCOMPARE(w.shown(), (QStringList { u"alp"_s, u"bob"_s, u"b-pass"_s }));
        w.elsewhere->setFocus();
        QTRY_VERIFY(w.elsewhere->hasFocus());
        QCOMPARE(w.shown(), (QStringList { u"alp"_s, u"bob"_s, u"b-pass"_s }));
        w.server->setFocus();
        QTest::keyClick(w.server, Qt::Key_Return);
        QCOMPARE(w.shown(), (QStringList { u"alp"_s, u"bob"_s, u"b-pass"_s }));
    }

    // The program's own change does not complete, and leaves the caret at the start.
    void settingTheServerDoesNotComplete()
    {
        Window w(AlphaEntries);
        QVERIFY(w.ready);
        w.fields->setUserText(u"UserName"_s);
        w.fields->setServerText(u"alp"_s);
        QCOMPARE(w.shown(), (QStringList { u"alp"_s, u"UserName"_s, QString() }));
        QCOMPARE(w.serverEdit()->cursorPosition(), 0);
    }

    // Adding or removing entries never rewrites the shown texts (a combo box on its own
    // shows its first item once its list gets one, and another when its item goes).
    void historyChangesKeepTheFields()
    {
        Window w({});
        QVERIFY(w.ready);
        w.fields->setServerText(u"pop.example.com"_s);
        w.fields->setUserText(u"UserName"_s);
        w.accounts.restore({ u"alpha1"_s }, { u"bob"_s }, { "pw"_ba });
        QCOMPARE(w.shown(), (QStringList { u"pop.example.com"_s, u"UserName"_s, QString() }));
        w.fields->setServerText(u"new.example"_s);
        w.fields->setUserText(u"cy"_s);
        w.fields->RecordAccount(3);
        QCOMPARE(w.accounts.serverCount(), 2);
        QCOMPARE(w.shown(), (QStringList { u"new.example"_s, u"cy"_s, QString() }));
        w.pick(0);
        w.name->setCurrentIndex(0);
        w.fields->setUserText(u"bob2"_s);
        w.accounts.RecordAccount(u"alpha1"_s, u"bob"_s, "pw"_ba, 9); // the shown items' data changes
        w.accounts.removeAt(0);
        QCOMPARE(w.shown(), (QStringList { u"alpha1"_s, u"bob2"_s, u"pw"_s }));
    }

    void removeOnlyEntry()
    {
        Window w({ { u"A"_s, u"bob"_s, "pw"_ba } });
        QVERIFY(w.ready);
        w.pick(0);
        w.prompts.yesNoAnswers = { true };
        QTest::mouseClick(w.remove, Qt::LeftButton);
        QCOMPARE(w.accounts.serverCount(), 0);
        QCOMPARE(w.accounts.nameCount(), 0);
        QCOMPARE(w.accounts.passwordCount(), 0);
        QCOMPARE(w.shown(), (QStringList { QString(), QString(), QString() }));
        QCOMPARE(w.prompts.shown.size(), 2);
        QCOMPARE(w.prompts.shown.at(0).text, u"Are You Sure You Want To Delete This User?"_s);
        QCOMPARE(w.prompts.shown.at(0).title, u"Delete User"_s);
        QCOMPARE(w.prompts.shown.at(1).text, u"Item Removed"_s);
        QCOMPARE(w.prompts.shown.at(1).title, u"Vantro"_s);
        QCOMPARE(w.prompts.shown.at(1).icon, Prompts::Icon::Information);
    }

    void removeShowsTheNextEntry()
    {
        Window w({ { u"A"_s, u"bob"_s, "1"_ba }, { u"B"_s, u"ann"_s, "2"_ba } });
        QVERIFY(w.ready);
        w.pick(0);
        w.prompts.yesNoAnswers = { true };
        w.fields->removeShownAccount();
        QCOMPARE(w.shown(), (QStringList { u"B"_s, u"ann"_s, u"2"_s }));
        QCOMPARE(w.serverEdit()->cursorPosition(), 0);
        QCOMPARE(w.accounts.servers(), QStringList { u"B"_s });
    }

    void removeNothing_data()
    {
        QTest::addColumn<QList<Entry>>("history");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("texts");
        const QList<Entry> apart { { u"A"_s, u"bob"_s, "1"_ba }, { u"B"_s, u"ann"_s, "2"_ba } };
        const QString question = u"Are You Sure You Want To Delete This User?"_s;
        const QString absent = u"The UserID, Server, and Password displayed is not in the history"_s;
        QTest::newRow("pair held by no single entry") << apart << true << QStringList { question, absent };
        QTest::newRow("empty history") << QList<Entry> {} << true << QStringList { question, absent };
        QTest::newRow("answer No") << QList<Entry> { { u"A"_s, u"ann"_s, "1"_ba } } << false
                                   << QStringList { question };
    }
    void removeNothing()
    {
        QFETCH(QList<Entry>, history);
        QFETCH(bool, answer);
        QFETCH(QStringList, texts);
        Window w(history);
        QVERIFY(w.ready);
        w.fields->setServerText(u"A"_s);
        w.fields->setUserText(u"ann"_s);
        w.prompts.yesNoAnswers = { answer };
        w.fields->removeShownAccount();
        QCOMPARE(w.prompts.texts(), texts);
        if (texts.size() == 2)
            QCOMPARE(w.prompts.shown.at(1).icon, Prompts::Icon::Information);
        QCOMPARE(w.accounts.serverCount(), history.size());
        QCOMPARE(w.shown(), (QStringList { u"A"_s, u"ann"_s, QString() }));
    }

    // What the field shows gives back exactly the bytes it was shown from, and a typed text
    // gives the user name's bytes: Latin-1 while it fits, UTF-8 beyond.
    void passwordBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Latin-1") << "b\xe9-pass"_ba << u"b\u00e9-pass"_s;
        QTest::newRow("beyond Latin-1 as UTF-8") << "\xd0\xbf\xd0\xb0\xd1\x80\xe2\x82\xac"_ba << u"\u043f\u0430\u0440\u20ac"_s;
        QTest::newRow("UTF-8 of Latin-1 letters stays bytes") << "\xc3\xa4"_ba << u"\u00c3\u00a4"_s;
        QTest::newRow("not UTF-8") << "\xff\xfe\xd0"_ba << u"\u00ff\u00fe\u00d0"_s;
        QTest::newRow("mixed Latin-1 and beyond") << "\xc3\xa9\xe2\x82\xac"_ba << u"\u00e9\u20ac"_s;
    }
    void passwordBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        Window w({});
        QVERIFY(w.ready);
        w.fields->setPassword(bytes);
        QCOMPARE(w.password->text(), shown);
        QCOMPARE(w.fields->password(), bytes);

        w.password->clear();
        w.password->insert(shown); // as an input method would

        QCOMPARE(w.fields->password(), bytes);
        QCOMPARE(w.fields->storedPassword(), AccountPassword(bytes));
    }

    // A stored form that could not be decrypted stays the stored one until the user types a
    // password; the field itself is empty and sends nothing.
    void keptPasswordUntilTyped()
    {
        Window w({});
        QVERIFY(w.ready);
        const AccountPassword kept = AccountPassword::kept(u"0123456789ABCDEF"_s);
        w.fields->setPassword(kept);
        QCOMPARE(w.password->text(), QString());
        QCOMPARE(w.fields->password(), QByteArray());
        QCOMPARE(w.fields->storedPassword(), kept);
        w.fields->setServerText(u"elsewhere"_s); // other fields do not touch it
        QCOMPARE(w.fields->storedPassword(), kept);

        w.password->setFocus();
        QTest::keyClicks(w.password, u"new"_s);
        QCOMPARE(w.fields->storedPassword(), AccountPassword("new"_ba));
        QTest::keyClick(w.password, Qt::Key_Backspace);
        QTest::keyClick(w.password, Qt::Key_Backspace);
        QTest::keyClick(w.password, Qt::Key_Backspace);
        QCOMPARE(w.fields->storedPassword(), AccountPassword()); // an empty password, typed
    }
};

QTEST_MAIN(TestAccountFields)
#include "tst_accountfields.moc"
