#include "check/MailCheck.h"

#include "check/SessionLog.h"
#include "common/NumericValue.h"
#include "common/Rounding.h"
#include "common/SignForm.h"
#include "platform/Prompts.h"
#include "platform/SocketControl.h"

#include <QLocale>
#include <QTime>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

// Texts go out as their 8-bit characters; a name beyond Latin-1 can only be meant as UTF-8.
QByteArray wireBytes(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xff)
            return text.toUtf8();
    return text.toLatin1();
}

bool holdsLineBreak(const QByteArray &bytes)
{
    return bytes.contains('\r') || bytes.contains('\n');
}

int nearestCount(double value)
{
    const double rounded = roundHalfEven(value);
    if (!(rounded > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(rounded < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(rounded);
}

// The time of day in the user's own format, without a time zone.
QString timeOfDay()
{
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(u't').replace(u"  "_s, u" "_s);
    return locale.toString(QTime::currentTime(), format.trimmed());
}

} // namespace

MailCheck::MailCheck(SocketControl &socket, Prompts &prompts, AccountSource account, QObject *parent)
    : QObject(parent), m_socket(socket), m_prompts(prompts), m_account(std::move(account))
{
    m_timer2.setInterval(1000);
    connect(&m_timer2, &QTimer::timeout, this, &MailCheck::timeoutTick);
    connect(&m_socket, &SocketControl::connected, this, &MailCheck::onConnected);
    connect(&m_socket, &SocketControl::dataArrival, this, &MailCheck::onDataArrival);
    connect(&m_socket, &SocketControl::closed, this, &MailCheck::onClosed);
    connect(&m_socket, &SocketControl::error, this, &MailCheck::onError);
}

MailCheck::~MailCheck() = default;

QString MailCheck::checkStateName(Step step)
{
    switch (step) {
    case Step::Disconnect:
        return u"disconnect"_s;
    case Step::WaitConnect:
        return u"wait_connect"_s;
    case Step::Connect:
        return u"connect"_s;
    case Step::Username:
        return u"username"_s;
    case Step::Password:
        return u"password"_s;
    case Step::Stat:
        return u"stat"_s;
    case Step::LoggedOn:
        return u"loggedon"_s;
    case Step::Getting:
        return u"getting"_s;
    }
    return {};
}

QString MailCheck::notCompletedText()
{
    return u"Check Not Completed"_s;
}

void MailCheck::StartCheck()
{
    // A start that is refused while no check runs ends a check that never began.
    auto refuse = [this] {
        if (!m_active)
            emit checkEnded(Outcome::Failed);
    };
    if (m_socket.State() != SocketControl::sckClosed) {
        emit lastStatusChanged(u"Can't check now, Still Connected"_s);
        refuse();
        return;
    }
    const Account account = m_account();
    const QString title = u"Querrel - Please Fill Out All Fields"_s;
    QString missing;
    if (account.server.isEmpty())
        missing = u"No Server Specified!"_s;
    else if (account.user.isEmpty())
        missing = u"User Name Not Specified!"_s;
    else if (account.password.isEmpty())
        missing = u"Password Not Entered!"_s;
    else if (holdsLineBreak(wireBytes(account.user)) || holdsLineBreak(account.password))
        // A line break would let the field add commands of its own to the dialogue.
        missing = u"The User Name and the Password may not contain line breaks."_s;
    if (!missing.isEmpty()) {
        m_prompts.message(missing, title);
        refuse();
        return;
    }

    ++m_checkId;
    m_active = true;
    m_socket.setRemoteHost(account.server);
    m_socket.Connect();
    m_step = Step::WaitConnect;
    emit lastStatusChanged(u"Waiting for Connection"_s);
    m_timeoutCountdown = m_connectTimeout;
    m_timer2.start();
}

void MailCheck::onConnected()
{
    emit lastStatusChanged(u"Connected"_s);
    m_step = Step::Connect;
    // The time-out covers the connection only, not the dialogue.
    m_timer2.stop();
}

void MailCheck::onDataArrival()
{
    if (m_socket.State() != SocketControl::sckConnected) {
        m_socket.Close();
        m_step = Step::Disconnect;
        if (m_retrieving)
            interruptRetrieval();
        endCheck(Outcome::Failed);
        return;
    }
    const QByteArray data = m_socket.GetData();
    if (data.isEmpty())
        return;
    if (m_log)
        m_log->server(data);
    if (m_step == Step::Getting) {
        onRetrievalData(data);
        return;
    }
    // Outside retrieval every arrival is taken as one whole reply.
    emit serverTextChanged(QString::fromLatin1(data));
    handleReply(data);
}

void MailCheck::handleReply(const QByteArray &reply)
{
    const bool positive = reply.contains("+OK");
    const Account account = m_account();
    switch (m_step) {
    case Step::Connect:
        if (!positive)
            return fail(u"Couldn't Connect"_s);
        m_step = Step::Username;
        if (const QByteArray command = "USER " + wireBytes(account.user) + crlf; send(command))
            emit lastStatusChanged(QString::fromLatin1(command));
        return;
    case Step::Username:
        if (!positive)
            return fail(u"Bad User Name"_s);
        m_step = Step::Password;
        if (send("pass " + account.password + crlf))
            emit lastStatusChanged(u"pass ******"_s);
        return;
    case Step::Password:
        if (!positive)
            return fail(u"Bad Password for "_s + account.user);
        m_step = Step::Stat;
        if (const QByteArray command = "stat " + crlf; send(command))
            emit lastStatusChanged(QString::fromLatin1(command));
        return;
    case Step::Stat:
        if (positive)
            return evaluateStat(reply);
        // The connection stays open: the user cancels or the server closes it.
        m_step = Step::Disconnect;
        m_prompts.message(u"Unknown Server Error, disconnecting"_s);
        emit lastStatusChanged(u"Couldn't understand server, disconnected"_s);
        endCheck(Outcome::Failed);
        return;
    case Step::Disconnect:
    case Step::WaitConnect:
    case Step::LoggedOn:
    case Step::Getting:
        break;
    }
    if (positive)
        return; // e.g. the answer to "quit" arriving when idle
    const quint64 checkId = m_checkId;
    m_step = Step::Disconnect;
    m_prompts.message(u"Couldn't Understand state or command"_s);
    emit trayTipChanged(u"Vantro - Couldn't Understand state or command"_s);
    emit lastStatusChanged(u"Couldn't Understand state or command"_s);
    if (checkId == m_checkId)
        quitIfConnected();
    endCheck(checkId, Outcome::Failed);
}

bool MailCheck::send(const QByteArray &command)
{
    // A field edited since the start must still not add commands of its own.
    if (holdsLineBreak(command.chopped(2))) {
        fail(u"The User Name and the Password may not contain line breaks."_s);
        return false;
    }
    if (m_log)
        m_log->client(command);
    m_socket.SendData(command);
    return true;
}

void MailCheck::fail(const QString &text)
{
    // Idle before the box opens: replies that arrive while it is open belong to no check.
    const quint64 checkId = m_checkId;
    m_step = Step::Disconnect;
    m_prompts.message(text);
    emit lastStatusChanged(text);
    // A check started while the box was open owns the socket now; leave it alone.
    if (checkId == m_checkId)
        quitIfConnected();
    endCheck(checkId, Outcome::Failed);
}

void MailCheck::quitIfConnected()
{
    if (m_socket.State() == SocketControl::sckConnected) {
        if (m_log)
            m_log->client(QByteArrayLiteral("quit\r\n"));
        m_socket.SendData(QByteArrayLiteral("quit\r\n"));
    }
}

void MailCheck::evaluateStat(const QByteArray &reply)
{
    m_step = Step::LoggedOn;

    m_messageCount = statCount(reply);

    if (m_messageCount < m_rememberedCount)
        m_rememberedCount = 0; // the mailbox was emptied: everything present is new
    const qint64 fresh = qint64(m_messageCount) - m_rememberedCount;
    m_summary = signForm(fresh) + u" New Message(s), "_s + signForm(m_messageCount) + u" Total."_s;

    emit lastCheckChanged(timeOfDay());
    QString tip;
    int icon = 0;
    if (fresh > 0) {
        emit alertRequested();
        icon = 106;
        tip = u"Querrel - "_s + signForm(fresh) + u" new messages, "_s + signForm(m_messageCount) + u" Total."_s;
    } else {
        icon = m_messageCount == 0 ? 101 : 102;
        tip = u"Querrel - No New Mail, "_s + signForm(m_messageCount) + u" messages total."_s;
    }
    emit windowIconChanged(icon);
    emit trayRefreshed(tip);
    m_rememberedCount = m_messageCount;

    m_step = Step::Getting;
    m_retrieving = true;
    const Account account = m_account();
    emit headerCaption(u"No Headers Retrieved "_s + account.user + u'@' + account.server);

    // Let the window show all of the above before the first header is asked for.
    const int count = m_messageCount;
    const quint64 checkId = m_checkId;
    QTimer::singleShot(0, this, [this, count, checkId] {
        if (m_retrieving && checkId == m_checkId)
            RetrieveHeaders(count);
    });
}

int MailCheck::statCount(const QByteArray &reply)
{
    // Read from the blank after "+OK" up to and including the first blank after the count.
    const QString r = QString::fromLatin1(reply);
    const qsizetype blank = r.mid(4).indexOf(u' ');
    const qsizetype p = blank < 0 ? 0 : blank + 1;
    return nearestCount(numericValue(QStringView(r).mid(3, p + 1)));
}

void MailCheck::RetrieveHeaders(int count)
{
    emit headersCleared();
    emit headersRed();
    m_retrieveCount = count;
    m_retrieveNumber = 0;
    requestNextHeader();
}

void MailCheck::requestNextHeader()
{
    ++m_retrieveNumber;
    if (m_retrieveNumber > m_retrieveCount)
        return finishCheck();
    if (m_retrieveNumber == 1) {
        const Account account = m_account();
        emit headerCaption(signForm(m_retrieveCount) + u" messages for "_s + account.user + u'@'
                           + account.server);
    }
    m_retrieval.reset();
    send(HeaderRetrieval::topCommand(m_retrieveNumber));
}

void MailCheck::onRetrievalData(const QByteArray &data)
{
    if (!m_retrieving)
        return;
    switch (m_retrieval.append(data)) {
    case HeaderRetrieval::Progress::Waiting:
        return;
    case HeaderRetrieval::Progress::Complete:
        emit headerAdded(m_retrieveNumber, m_retrieval.ReplyBuffer());
        return requestNextHeader();
    case HeaderRetrieval::Progress::Refused:
        return requestNextHeader(); // the message is skipped, the numbers handed over have a gap
    case HeaderRetrieval::Progress::TooLarge:
        cancelConnection();
        emit serverTextChanged(u"Reply too large, connection closed"_s);
        interruptRetrieval();
        endCheck(Outcome::Failed);
        return;
    }
}

void MailCheck::finishCheck()
{
    m_retrieving = false;
    m_step = Step::Stat;
    emit headersGreen();
    cancelConnection();
    emit lastStatusChanged(m_summary);
    emit serverTextChanged(QString());
    emit accountChecked();
    endCheck(Outcome::Completed);
}

void MailCheck::interruptRetrieval()
{
    // Rows already listed stay; the incomplete reply is dropped and never called a success.
    m_retrieving = false;
    emit headersGreen();
    emit lastStatusChanged(notCompletedText());
}

void MailCheck::cancelConnection()
{
    m_step = Step::Disconnect;
    const qint16 state = m_socket.State();
    if (state == SocketControl::sckOpen || state == SocketControl::sckConnected) {
        if (m_log)
            m_log->client(QByteArrayLiteral("quit\r\n"));
        m_socket.SendData(QByteArrayLiteral("quit\r\n"));
        emit serverTextChanged(u"QUIT"_s);
        emit lastStatusChanged(u"Connection Canceled"_s);
        m_socket.Close();
        if (m_log)
            m_log->closed();
    } else if (state == SocketControl::sckConnecting || state == SocketControl::sckConnectionPending) {
        m_socket.Close();
        emit lastStatusChanged(u"Connection Canceled"_s);
    } else if (state == SocketControl::sckError) {
        m_socket.Close();
    }
    m_timer2.stop();
}

void MailCheck::cancelClicked()
{
    const bool wasRetrieving = m_retrieving;
    cancelConnection();
    if (wasRetrieving)
        interruptRetrieval();
    endCheck(Outcome::Cancelled);
}

void MailCheck::checkClicked()
{
    emit headersYellow();
    if (m_step == Step::Disconnect)
        StartCheck();
}

void MailCheck::timeoutTick()
{
    m_timeoutCountdown -= 1;
    emit serverTextChanged(u"Timeout in "_s + signForm(qint64(m_timeoutCountdown + 1)) + u" seconds."_s);
    if (m_timeoutCountdown >= 0)
        return;
    m_timer2.stop();
    m_step = Step::Disconnect;
    emit lastStatusChanged(u"Connect Failed!"_s);
    m_timeoutCountdown = m_connectTimeout;
    emit serverTextChanged(u"Connection to \""_s + m_socket.RemoteHost() + u"\" timed out."_s);
    m_socket.Close();
    endCheck(Outcome::Failed);
}

void MailCheck::onClosed()
{
    m_step = Step::Disconnect;
    m_socket.Close();
    if (m_log)
        m_log->closed();
    emit serverTextChanged(QString());
    if (m_retrieving)
        interruptRetrieval();
    endCheck(Outcome::Failed);
}

void MailCheck::onError(int number, const QString &description)
{
    QString text;
    if (number == SocketControl::sckHostNotFound || number == SocketControl::sckHostUnreachable) {
        emit lastStatusChanged(u"No Route to host"_s);
        text = u"Error #"_s + signForm(number);
    } else if (number == SocketControl::sckAddressInUse) {
        // Try again at once; each further failure comes back here until the user cancels.
        const bool wasRetrieving = m_retrieving;
        cancelConnection();
        if (wasRetrieving)
            interruptRetrieval();
        m_active = false;
        StartCheck();
        return;
    } else {
        m_prompts.message(u"Error Number "_s + signForm(number) + u"\r\n"_s + description);
        text = description;
    }
    m_socket.Close();
    emit trayTipChanged(u"Vantro - "_s + text);
    emit serverTextChanged(text);
    m_timer2.stop();
    m_step = Step::Disconnect;
    if (m_retrieving)
        interruptRetrieval();
    endCheck(Outcome::Failed);
}

void MailCheck::endCheck(Outcome outcome)
{
    endCheck(m_checkId, outcome);
}

void MailCheck::endCheck(quint64 checkId, Outcome outcome)
{
    if (!m_active || checkId != m_checkId)
        return;
    m_active = false;
    emit checkEnded(outcome);
}
