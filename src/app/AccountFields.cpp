#include "app/AccountFields.h"

#include "accounts/AccountHistory.h"
#include "accounts/PasswordText.h"
#include "platform/Prompts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

AccountFields::AccountFields(QComboBox *server, QComboBox *name, QLineEdit *password, QAbstractButton *remove,
    AccountHistory &history, Prompts &prompts, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_name(name)
    , m_password(password)
    , m_history(history)
    , m_prompts(prompts)
{
    for (QComboBox *combo : { server, name }) {
        combo->setEditable(true);
        // The history completes the server; Qt's own completion and the insertion of typed
        // texts into the list would compete with it.
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
    }
    keepTexts();
    server->setModel(history.serverModel());
    name->setModel(history.nameModel());
    restoreTexts();

    // A combo box rewrites its text when its list changes; what was shown is put back.
    connect(&history, &AccountHistory::aboutToChange, this, &AccountFields::keepTexts);
    connect(&history, &AccountHistory::changed, this, &AccountFields::restoreTexts);
    // Only the user's edits: the program's own changes run the handler themselves, and a
    // pick from the list is a pick, not an edit.
    connect(server->lineEdit(), &QLineEdit::textEdited, this, &AccountFields::serverChanged);
    connect(server, &QComboBox::activated, this, &AccountFields::serverPicked);
    if (remove)
        connect(remove, &QAbstractButton::clicked, this, &AccountFields::removeShownAccount);
    // Whatever the user types is a new password: a kept stored form is no longer the field's.
    if (password)
        connect(password, &QLineEdit::textEdited, this, [this] { m_keptPassword.clear(); });
}

AccountFields::~AccountFields() = default;

QString AccountFields::serverText() const
{
    return m_server ? m_server->lineEdit()->text() : QString();
}

QString AccountFields::userText() const
{
    return m_name ? m_name->lineEdit()->text() : QString();
}

QByteArray AccountFields::password() const
{
    return m_password ? passwordFromText(m_password->text()) : QByteArray();
}

AccountPassword AccountFields::storedPassword() const
{
    return m_keptPassword.isEmpty() ? AccountPassword(password()) : AccountPassword::kept(m_keptPassword);
}

void AccountFields::setServerText(const QString &text)
{
    if (!m_server)
        return;
    QLineEdit *edit = m_server->lineEdit();
    const bool changed = edit->text() != text;
    edit->setText(text);
    edit->setCursorPosition(0);
    if (changed)
        serverChanged();
}

void AccountFields::setUserText(const QString &text)
{
    if (m_name)
        m_name->lineEdit()->setText(text);
}

void AccountFields::setPassword(const AccountPassword &password)
{
    m_keptPassword = password.keptForm();
    if (m_password)
        m_password->setText(passwordToText(password.bytes()));
}

void AccountFields::RecordAccount(qint32 rememberedCount)
{
    m_history.RecordAccount(serverText(), userText(), storedPassword(), rememberedCount);
}

// Change of the server text.
void AccountFields::serverChanged()
{
    if (m_inServerChange || !m_server)
        return;
    QLineEdit *edit = m_server->lineEdit();
    const int caret = edit->cursorPosition();
    // A pick, or the caret moved right: a character was typed.
    if (m_serverClicked || m_lastSelStart < caret) {
        m_inServerChange = true;
        m_lastSelStart = 0;
        const QString typed = edit->text();
        const qsizetype i = m_history.firstCompletion(typed);
        if (i >= 0) {
            setUserText(m_history.userName(i));
            emit rememberedCountChosen(m_history.rememberedCount(i));
            m_lastSelStart = int(typed.size());
            const QString completed = m_history.server(i);
            edit->setText(completed);
            setPassword(m_history.password(i));
            // The completed tail is selected, so the next typed character replaces it.
            edit->setSelection(m_lastSelStart, int(completed.size()) - m_lastSelStart);
        }
    } else {
        m_lastSelStart = caret;
    }
    m_inServerChange = false;
    m_serverClicked = false;
    matchListIndexToText();
}

// Click of the server list.
void AccountFields::serverPicked()
{
    m_serverClicked = true;
    serverChanged();
}

void AccountFields::removeShownAccount()
{
    if (!m_prompts.askYesNo(u"Are You Sure You Want To Delete This User?"_s, u"Delete User"_s))
        return;
    const qsizetype i = m_history.findForRemoval(serverText(), userText());
    if (i < 0) {
        m_prompts.message(u"The UserID, Server, and Password displayed is not in the history"_s, std::nullopt,
            Prompts::Icon::Information);
        return;
    }
    const QString removedServer = m_history.server(i);
    m_history.removeAt(i);
    emit accountRemoved(removedServer);
    // The entry that moved up into place i, or empty fields after the last one.
    setServerText(m_history.server(i));
    setUserText(m_history.userName(i));
    setPassword(m_history.password(i));
    m_prompts.message(u"Item Removed"_s, std::nullopt, Prompts::Icon::Information);
}

// The combo box sets a current item when it leaves editing (focus out, Return) and its
// text names an item other than the current one, and reports that like a pick. Keeping
// the current item on the text's first exact match takes that away.
void AccountFields::matchListIndexToText()
{
    if (!m_server)
        return;
    const int match
        = m_server->findText(m_server->lineEdit()->text(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (match >= 0 && match != m_server->currentIndex())
        m_server->setCurrentIndex(match); // the text is the item's: the field is not rewritten
}

AccountFields::ShownText AccountFields::shownText(const QLineEdit *edit)
{
    ShownText shown;
    shown.text = edit->text();
    shown.cursor = edit->cursorPosition();
    shown.selectionStart = edit->selectionStart();
    shown.selectionLength = edit->selectionLength();
    return shown;
}

void AccountFields::show(QLineEdit *edit, const ShownText &shown)
{
    const ShownText now = shownText(edit);
    if (now.text == shown.text && now.cursor == shown.cursor && now.selectionStart == shown.selectionStart
        && now.selectionLength == shown.selectionLength)
        return;
    if (now.text != shown.text)
        edit->setText(shown.text);
    if (shown.selectionStart < 0) {
        edit->setCursorPosition(shown.cursor);
    } else if (shown.cursor == shown.selectionStart) {
        edit->setSelection(shown.selectionStart + shown.selectionLength, -shown.selectionLength);
    } else {
        edit->setSelection(shown.selectionStart, shown.selectionLength);
    }
}

void AccountFields::keepTexts()
{
    if (m_listChanges++ > 0)
        return;
    if (m_server)
        m_keptServer = shownText(m_server->lineEdit());
    if (m_name)
        m_keptName = shownText(m_name->lineEdit());
}

void AccountFields::restoreTexts()
{
    if (--m_listChanges > 0)
        return;
    if (m_server)
        show(m_server->lineEdit(), m_keptServer);
    if (m_name)
        show(m_name->lineEdit(), m_keptName);
    matchListIndexToText();
}
