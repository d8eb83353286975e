#include "check/MailCheck.h"

#include "check/SessionLog.h"
#include "common/NumericValue.h"
#include "common/Rounding.h"
#include "common/SignForm.h"
#include "platform/SocketControl.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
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

QString lineBreakText()
{
    return u"The User Name and the Password may not contain line breaks."_s;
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

MailCheck::MailCheck(SocketControl &socket, AccountSource account, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_account(std::move(account))
{
    qRegisterMetaType<CheckFailure>();
    m_connectTimer.setInterval(1000);
    connect(&m_connectTimer, &QTimer::timeout, this, &MailCheck::timeoutTick);
    connect(&m_socket, &SocketControl::connected, this, &MailCheck::onConnected);
    connect(&m_socket, &SocketControl::encrypted, this, &MailCheck::onEncrypted);
    connect(&m_socket, &SocketControl::tlsFailed, this, &MailCheck::onTlsFailed);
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
    case Step::StartTls:
        return u"stls"_s;
    case Step::Handshake:
        return u"handshake"_s;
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
    if (m_socket.State() != SocketControl::sckClosed)
        return refuseStart(u"Can't check now, Still Connected"_s, std::nullopt);
    const Account account = m_account();
    QString missing;
    if (account.server.isEmpty())
        missing = u"No Server Specified!"_s;
    else if (account.user.isEmpty())
        missing = u"User Name Not Specified!"_s;
    else if (account.password.isEmpty())
        missing = u"Password Not Entered!"_s;
    else if (holdsLineBreak(wireBytes(account.user)) || holdsLineBreak(account.password))
        // A line break would let the field add commands of its own to the dialogue.
        missing = lineBreakText();
    if (!missing.isEmpty())
        return refuseStart({},
            CheckFailure {
                CheckFailure::Kind::MissingField, missing, u"Querrel - Please Fill Out All Fields"_s });

    ++m_checkId;
    // The form of the server text decides how the connection is secured, for the whole check.
    m_security = ServerAddress::parse(account.server).security;
    m_socket.setRemoteHost(account.server);
    m_socket.Connect();
    m_step = Step::WaitConnect;
    emit lastStatusChanged(u"Waiting for Connection"_s);
    m_timeoutCountdown = m_connectTimeout;
    m_connectTimer.start();
}

void MailCheck::refuseStart(const QString &status, std::optional<CheckFailure> failure)
{
    if (!status.isEmpty())
        emit lastStatusChanged(status);
    if (failure)
        emit failed(*failure);
    // A start refused while no check runs ends a check that never began; a running one goes on.
    if (isIdle())
        emit checkEnded(Outcome::Failed);
}

void MailCheck::onConnected()
{
    emit lastStatusChanged(u"Connected"_s);
    m_step = Step::Connect;
    // The time-out covers the connection only, not the dialogue.
    m_connectTimer.stop();
    if (m_log && m_socket.isEncrypted())
        m_log->note(u"TLS "_s + m_socket.tlsSession());
}

void MailCheck::onEncrypted()
{
    // Implicit TLS reports the connection once it is secured; only STLS waits here.
    if (m_step != Step::Handshake)
        return;
    if (m_log)
        m_log->note(u"TLS "_s + m_socket.tlsSession());
    sendUser();
}

void MailCheck::onTlsFailed(const TlsFailure &failure)
{
    const bool certificate = failure.kind == TlsFailure::Kind::Certificate;
    const QString status = certificate ? u"Certificate Not Trusted"_s : u"Secure Connection Failed"_s;
    emit lastStatusChanged(status);
    emit serverTextChanged(failure.summary());
    CheckFailure reported { CheckFailure::Kind::Insecure, failure.summary(), std::nullopt };
    reported.tls = failure;
    fail(reported, Teardown::Close);
}

void MailCheck::onDataArrival()
{
    if (m_socket.State() != SocketControl::sckConnected)
        return finish(Outcome::Failed, Teardown::Close);
    const QByteArray data = m_socket.GetData();
    if (data.isEmpty())
        return;
    if (m_log)
        m_log->server(data);
    if (m_step == Step::Getting)
        return onRetrievalData(data);
    // Outside retrieval every arrival is taken as one whole reply.
    emit serverTextChanged(QString::fromLatin1(data));
    handleReply(data);
}

void MailCheck::handleReply(const QByteArray &reply)
{
    const bool positive = reply.contains("+OK");
    const Account account = m_account();
    auto refused = [this](const QString &text) {
        emit lastStatusChanged(text);
        fail({ CheckFailure::Kind::Refused, text, std::nullopt }, Teardown::Quit);
    };
    switch (m_step) {
    case Step::Connect:
        if (!positive)
            return refused(u"Couldn't Connect"_s);
        if (m_security != ServerAddress::Security::StartTls)
            return sendUser();
        m_step = Step::StartTls;
        if (const QByteArray command = "STLS" + crlf; send(command))
            emit lastStatusChanged(QString::fromLatin1(command));
        return;
    case Step::StartTls:
        if (!positive) {
            // Never fall back to the clear: the user name and password stay unsent.
            emit lastStatusChanged(u"Server Refused STLS"_s);
            return fail({ CheckFailure::Kind::Insecure,
                          u"The server refused to secure the connection (STLS), so the user name and password "
                          "were not sent."_s,
                          std::nullopt },
                        Teardown::Quit);
        }
        m_step = Step::Handshake;
        m_socket.StartTls();
        return;
    case Step::Username:
        if (!positive)
            return refused(u"Bad User Name"_s);
        m_step = Step::Password;
        if (send("pass " + account.password + crlf))
            emit lastStatusChanged(u"pass ******"_s);
        return;
    case Step::Password:
        if (!positive)
            return refused(u"Bad Password for "_s + account.user);
        m_step = Step::Stat;
        if (const QByteArray command = "stat " + crlf; send(command))
            emit lastStatusChanged(QString::fromLatin1(command));
        return;
    case Step::Stat:
        if (positive)
            return evaluateStat(reply);
        // The connection stays open: the user cancels or the server closes it.
        emit lastStatusChanged(u"Couldn't understand server, disconnected"_s);
        return fail(
            { CheckFailure::Kind::ServerError, u"Unknown Server Error, disconnecting"_s, std::nullopt },
            Teardown::None);
    case Step::Disconnect:
    case Step::WaitConnect:
    case Step::Handshake:
    case Step::LoggedOn:
    case Step::Getting:
        break;
    }
    if (positive)
        return; // e.g. the answer to "quit" arriving when idle
    const QString text = u"Couldn't Understand state or command"_s;
    emit lastStatusChanged(text);
    fail({ CheckFailure::Kind::NotUnderstood, text, std::nullopt }, Teardown::Quit);
}

void MailCheck::sendUser()
{
    m_step = Step::Username;
    if (const QByteArray command = "USER " + wireBytes(m_account().user) + crlf; send(command))
        emit lastStatusChanged(QString::fromLatin1(command));
}

bool MailCheck::send(const QByteArray &command)
{
    // A field edited since the start must still not add commands of its own.
    if (holdsLineBreak(command.chopped(2))) {
        emit lastStatusChanged(lineBreakText());
        fail({ CheckFailure::Kind::Refused, lineBreakText(), std::nullopt }, Teardown::Quit);
        return false;
    }
    if (m_log)
        m_log->client(command);
    m_socket.SendData(command);
    return true;
}

void MailCheck::sendQuit()
{
    const QByteArray quit = QByteArrayLiteral("quit\r\n");
    if (m_log)
        m_log->client(quit);
    m_socket.SendData(quit);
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
    emit counted(m_messageCount,
        int(std::clamp<qint64>(fresh, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    m_rememberedCount = m_messageCount;
    m_step = Step::Getting;

    // Let the window show all of the above before the first header is asked for.
    const int count = m_messageCount;
    const quint64 checkId = m_checkId;
    QTimer::singleShot(0, this, [this, count, checkId] {
        if (m_step == Step::Getting && checkId == m_checkId)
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
    emit retrievalStarted(count);
    m_retrieveCount = count;
    m_retrieveNumber = 0;
    requestNextHeader();
}

void MailCheck::requestNextHeader()
{
    ++m_retrieveNumber;
    if (m_retrieveNumber > m_retrieveCount)
        return finish(Outcome::Completed, Teardown::Cancel);
    m_retrieval.reset();
    send(HeaderRetrieval::topCommand(m_retrieveNumber));
}

void MailCheck::onRetrievalData(const QByteArray &data)
{
    if (m_retrieveNumber == 0)
        return; // nothing has been asked for yet
    switch (m_retrieval.append(data)) {
    case HeaderRetrieval::Progress::Waiting:
        return;
    case HeaderRetrieval::Progress::Complete:
        emit headerRetrieved(m_retrieveNumber, m_retrieval.ReplyBuffer());
        return requestNextHeader();
    case HeaderRetrieval::Progress::Refused:
        return requestNextHeader(); // the message is skipped, the numbers handed over have a gap
    case HeaderRetrieval::Progress::TooLarge:
        emit serverTextChanged(u"Reply too large, connection closed"_s);
        return finish(Outcome::Failed, Teardown::QuitAndClose);
    }
}

void MailCheck::fail(CheckFailure failure, Teardown teardown)
{
    finish(Outcome::Failed, teardown, std::move(failure));
}

void MailCheck::finish(std::optional<Outcome> outcome, Teardown teardown, std::optional<CheckFailure> failure)
{
    const bool running = m_step != Step::Disconnect;
    const bool retrieving = m_step == Step::Getting;
    m_step = Step::Disconnect;
    m_connectTimer.stop();
    if (retrieving && outcome == Outcome::Completed)
        emit retrievalFinished();
    tearDown(teardown);
    if (running && retrieving && outcome != Outcome::Completed) {
        // Rows already listed stay; the incomplete reply is dropped and never called a success.
        emit retrievalInterrupted();
        emit lastStatusChanged(notCompletedText());
    }
    if (running && outcome == Outcome::Completed) {
        emit lastStatusChanged(m_summary);
        emit serverTextChanged(QString());
        emit accountChecked();
    }
    if (failure)
        emit failed(*failure);
    if (running && outcome)
        emit checkEnded(*outcome);
}

void MailCheck::tearDown(Teardown teardown)
{
    const qint16 state = m_socket.State();
    const bool open = state == SocketControl::sckOpen || state == SocketControl::sckConnected;
    auto close = [&] {
        m_socket.Close();
        if (m_log && (open || state == SocketControl::sckClosing))
            m_log->closed();
    };
    switch (teardown) {
    case Teardown::None:
        return;
    case Teardown::Close:
        return close();
    case Teardown::Quit:
        if (state == SocketControl::sckConnected)
            sendQuit();
        return;
    case Teardown::QuitAndClose:
        if (state == SocketControl::sckConnected)
            sendQuit();
        return close();
    case Teardown::Cancel:
        if (open) {
            sendQuit();
            emit serverTextChanged(u"QUIT"_s);
            emit lastStatusChanged(u"Connection Canceled"_s);
            close();
        } else if (state == SocketControl::sckConnecting || state == SocketControl::sckConnectionPending) {
            close();
            emit lastStatusChanged(u"Connection Canceled"_s);
        } else if (state == SocketControl::sckError) {
            close();
        }
        return;
    }
}

void MailCheck::cancelClicked()
{
    finish(Outcome::Cancelled, Teardown::Cancel);
}

void MailCheck::checkClicked()
{
    if (isIdle())
        StartCheck();
}

void MailCheck::shutDown()
{
    const QSignalBlocker quiet(this);
    finish(Outcome::Cancelled, Teardown::Close);
}

void MailCheck::timeoutTick()
{
    m_timeoutCountdown -= 1;
    emit serverTextChanged(u"Timeout in "_s + signForm(qint64(m_timeoutCountdown + 1)) + u" seconds."_s);
    if (m_timeoutCountdown >= 0)
        return;
    emit lastStatusChanged(u"Connect Failed!"_s);
    m_timeoutCountdown = m_connectTimeout;
    const QString text = u"Connection to \""_s + m_socket.RemoteHost() + u"\" timed out."_s;
    emit serverTextChanged(text);
    fail({ CheckFailure::Kind::TimedOut, text, std::nullopt }, Teardown::Close);
}

void MailCheck::onClosed()
{
    emit serverTextChanged(QString());
    finish(Outcome::Failed, Teardown::Close);
}

void MailCheck::onError(int number, const QString &description)
{
    if (number == SocketControl::sckAddressInUse) {
        // Try again at once; each further failure comes back here until the user cancels.
        finish(std::nullopt, Teardown::Cancel);
        return StartCheck();
    }
    QString text = description;
    if (number == SocketControl::sckHostNotFound || number == SocketControl::sckHostUnreachable) {
        emit lastStatusChanged(u"No Route to host"_s);
        text = u"Error #"_s + signForm(number);
    }
    emit serverTextChanged(text);
    fail({ CheckFailure::Kind::SocketError, text, std::nullopt, number }, Teardown::Close);
}
