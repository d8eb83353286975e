// Gives the main window's account fields their behaviour: server completion from the
// history, the pick from the server list, removal of the shown account.
#pragma once

#include "accounts/AccountPassword.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class AccountHistory;
class Prompts;
class QAbstractButton;
class QComboBox;
class QLineEdit;

// The widgets belong to the window. The binder makes the history's lists the models of the
// two combo boxes (the window must not set other models on them), turns off Qt's own
// completion and insertion there, and keeps the shown texts as they are when the lists
// change: adding or removing entries never rewrites a field.
class AccountFields : public QObject {
    Q_OBJECT
public:
    AccountFields(QComboBox *server, QComboBox *name, QLineEdit *password, QAbstractButton *remove,
        AccountHistory &history, Prompts &prompts, QObject *parent = nullptr);
    ~AccountFields() override;

    QString serverText() const;
    QString userText() const;
    // The bytes the password field gives, as sent to the server.
    QByteArray password() const;
    // What is stored for the field: a stored form that could not be decrypted while the user
    // has not typed in the field since it was shown, otherwise the field's bytes.
    AccountPassword storedPassword() const;

    // A change made by the program: the caret goes to the start and nothing is completed.
    void setServerText(const QString &text);
    void setUserText(const QString &text);
    // Shows the password; a kept stored form shows an empty field and stays the stored one.
    void setPassword(const AccountPassword &password);

    // Brings the history up to date with the account shown in the fields.
    void RecordAccount(qint32 rememberedCount);

    // Click of the remove button: asks, removes the shown account, shows the next one.
    void removeShownAccount();

signals:
    // The completion took a history entry: this is now the account's remembered count.
    void rememberedCountChosen(int count);
    // An entry with this server left the history.
    void accountRemoved(const QString &server);

private:
    void serverChanged();
    void serverPicked();
    void keepTexts();
    void restoreTexts();
    void matchListIndexToText();

    struct ShownText {
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };
    static ShownText shownText(const QLineEdit *edit);
    static void show(QLineEdit *edit, const ShownText &shown);

    QPointer<QComboBox> m_server;
    QPointer<QComboBox> m_name;
    QPointer<QLineEdit> m_password;
    AccountHistory &m_history;
    Prompts &m_prompts;

    // Completion state.
    bool m_inServerChange = false;
    bool m_serverClicked = false;
    int m_lastSelStart = 0;

    // The stored form behind an empty password field, until the user types there.
    QString m_keptPassword;

    // Texts kept while the history's lists change.
    int m_listChanges = 0;
    ShownText m_keptServer;
    ShownText m_keptName;
};
