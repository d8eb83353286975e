/*
 * Runs one POP3 check over the socket as a step machine: connect, upgrade with STLS if the server
 * text asks for it, USER and PASS, STAT, CAPA, an optional UTF8, UIDL, then LIST and the TOP
 * commands, whose blocks are emitted one row per message. m_step decides whether arriving bytes
 * are read as one status line or as a multi-line reply, and which handler reacts to them. Each
 * command waits for the previous reply, except the TOPs that HeaderFetch lets overlap. Between
 * checks, m_known keeps the ids seen and the blocks fetched, keyed by unique id, so the next check
 * can count new messages by id and reuse blocks. Every ending passes through finish.
 */
#include "check/MailCheck.h"

#include "check/Listings.h"
#include "check/SessionLog.h"
#include "common/NumericValue.h"
#include "common/Rounding.h"
#include "common/SignForm.h"
#include "common/TextBytes.h"
#include "platform/SocketControl.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

// What one listed row costs besides its text: the list's own bookkeeping.
constexpr qint64 RowOverhead = 256;

// A lone CR or a lone LF is enough to refuse, not only the pair.
bool holdsLineBreak(const QByteArray &bytes)
{
    return bytes.contains('\r') || bytes.contains('\n');
}

QString lineBreakText()
{
    return u"The User Name and the Password may not contain line breaks."_s;
}

// Rounds half to even and saturates at the int bounds: 2.5 gives 2, 3.5 gives 4, and 1e12 gives
// the int maximum.
int nearestCount(double value)
{
    const double rounded = roundHalfEven(value);
    // The comparisons are negated so that a NaN lands here and gives a negative count, which the
    // Stat step treats as unreadable.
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
    // Removing the time-zone letter can leave a double blank, as in "h:mm:ss AP t", which is
    // collapsed and then trimmed.
    format.remove(u't').replace(u"  "_s, u" "_s);
    return locale.toString(QTime::currentTime(), format.trimmed());
}

// A block keeps only its own bytes: the list and the next check's reuse then share one copy.
void squeeze(QByteArray &block)
{
    // The block is copied when its spare capacity is more than a sixteenth of its size. For
    // example, 200 spare bytes on a 1600-byte block exceed 100, so the block is re-copied at its
    // own size.
    if (block.capacity() - block.size() > block.size() / 16)
        block = QByteArray(block.constData(), block.size());
}

} // namespace

MailCheck::MailCheck(SocketControl &socket, AccountSource account, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_account(std::move(account))
{
    qRegisterMetaType<CheckFailure>();
    // The connect countdown ticks once a second. The reply timer fires once, after the same number
    // of seconds given in milliseconds.
    m_connectTimer.setInterval(1000);
    connect(&m_connectTimer, &QTimer::timeout, this, &MailCheck::timeoutTick);
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setInterval(int(m_connectTimeout * 1000));
    connect(&m_replyTimer, &QTimer::timeout, this, &MailCheck::replyTimeout);
    connect(&m_socket, &SocketControl::connected, this, &MailCheck::onConnected);
    connect(&m_socket, &SocketControl::encrypted, this, &MailCheck::onEncrypted);
    connect(&m_socket, &SocketControl::tlsFailed, this, &MailCheck::onTlsFailed);
    connect(&m_socket, &SocketControl::dataArrival, this, &MailCheck::onDataArrival);
    connect(&m_socket, &SocketControl::closed, this, &MailCheck::onClosed);
    connect(&m_socket, &SocketControl::error, this, &MailCheck::onError);
}

MailCheck::~MailCheck() = default;

void MailCheck::setLimits(const Limits &limits)
{
    m_limits = limits;
    // A new reader is built so the new reply limits take effect; any input already buffered is
    // dropped with the old one.
    m_reader = ReplyReader(limits.replies);
}

// Gives one short name per step, mostly the command that step waits on; a value outside the enum
// gives an empty string.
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
    case Step::Capabilities:
        return u"capa"_s;
    case Step::Utf8:
        return u"utf8"_s;
    case Step::UniqueIds:
        return u"uidl"_s;
    case Step::LoggedOn:
        return u"loggedon"_s;
    case Step::Sizes:
        return u"list"_s;
    case Step::Getting:
        return u"getting"_s;
    }
    return {};
}

QString MailCheck::notCompletedText()
{
    return u"Check Not Completed"_s;
}

QString MailCheck::accountKey() const
{
    const Account account = m_account();
    // The key ties the known ids and blocks to one server and user pair; a change to either makes
    // them unusable for counting or reuse.
    return account.server + u'\n' + account.user;
}

void MailCheck::setSeenIds(const Account &account, QSet<QByteArray> ids)
{
    // Replaces all known state, including the blocks kept for reuse. seenValid lets the next
    // evaluateCount count new messages by id.
    m_known = Known();
    m_known.account = account.server + u'\n' + account.user;
    m_known.seen = std::move(ids);
    m_known.seenValid = true;
}

void MailCheck::StartCheck(Origin origin)
{
    // A socket that is not fully closed means a check or its teardown is still under way;
    // refuseStart then leaves a running check alone.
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
    else if (holdsLineBreak(textBytes(account.user)) || holdsLineBreak(account.password))
        // A line break would let the field add commands of its own to the dialogue.
        missing = lineBreakText();
    // A scheduled start only sets the status. A start by the user also emits failed with a
    // MissingField failure.
    if (!missing.isEmpty()) {
        if (origin == Origin::Scheduled)
            return refuseStart(missing, std::nullopt);
        return refuseStart({},
            CheckFailure(
                CheckFailure::Kind::MissingField, missing, u"Querrel - Please Fill Out All Fields"_s));
    }

    // The form of the server text decides how the connection is secured, for the whole check.
    m_security = ServerAddress::parse(account.server).security;
    // Leftovers of an earlier connection must not be read as the first reply of this one.
    m_reader.clear();
    m_socket.setRemoteHost(account.server);
    m_socket.Connect();
    m_step = Step::WaitConnect;
    emit lastStatusChanged(u"Waiting for Connection"_s);
    // The countdown is in seconds and timeoutTick lowers it once a second; the reply timer is not
    // running yet.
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
    // The connection's time-out is over; from here on a silent server is the dialogue's time-out.
    m_connectTimer.stop();
    // The reply timer starts at the connection, so a server that never sends its greeting still
    // times out.
    m_replyTimer.start();
    // Only implicit TLS is already encrypted here; a STLS session is logged in onEncrypted
    // instead.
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
    // After the STLS handshake the dialogue goes on with USER, just as an unsecured connection
    // does after its greeting.
    sendUser();
}

void MailCheck::onTlsFailed(const TlsFailure &failure)
{
    const bool certificate = failure.kind == TlsFailure::Kind::Certificate;
    emit lastStatusChanged(certificate ? u"Certificate Not Trusted"_s : u"Secure Connection Failed"_s);
    emit serverTextChanged(failure.summary());
    CheckFailure reported(CheckFailure::Kind::Insecure, failure.summary());
    reported.tls = failure;
    // No QUIT is sent over a connection whose security failed; the socket is only closed.
    fail(reported, Teardown::Close);
}

void MailCheck::onDataArrival()
{
    // Data arriving on a socket that is no longer connected ends the check as failed.
    if (m_socket.State() != SocketControl::sckConnected)
        return finish(Outcome::Failed, Teardown::Close);
    QByteArray &input = m_reader.input();
    const qsizetype before = input.size();
    if (m_socket.appendData(input) <= 0)
        return;
    if (m_log)
        m_log->server(input.sliced(before));
    // A slow reply that is still moving is never cut: the time-out counts from the last arrival.
    if (!isIdle())
        m_replyTimer.start();
    readReplies();
}

void MailCheck::readReplies()
{
    for (;;) {
        // These steps await multi-line replies, the TOP replies among them; every other step reads
        // a single status line.
        const bool listing = m_step == Step::Capabilities || m_step == Step::UniqueIds
            || m_step == Step::Sizes || m_step == Step::Getting;
        const ReplyReader::Status status
            = m_reader.next(listing ? ReplyReader::Form::MultiLine : ReplyReader::Form::Line);
        if (status == ReplyReader::Status::Waiting)
            return;
        if (status == ReplyReader::Status::TooLong) {
            // On an oversized reply the buffer is dropped. During retrieval the check ends without
            // a failed signal, so the rows already listed stay. Before retrieval it ends as a
            // ServerError failure.
            m_reader.clear();
            const QString text = listing
                ? u"Reply too large, connection closed"_s
                : u"The server sent a line longer than %1 KiB, connection closed"_s.arg(
                    m_limits.replies.line / 1024);
            emit serverTextChanged(text);
            if (isRetrieving())
                return finish(Outcome::Failed, Teardown::QuitAndClose);
            emit lastStatusChanged(u"Couldn't understand server, disconnected"_s);
            return fail(CheckFailure(CheckFailure::Kind::ServerError, text), Teardown::QuitAndClose);
        }
        const bool refused = status == ReplyReader::Status::Refused;
        // take removes the reply from the reader, and wasCut then describes that same reply.
        const QByteArray reply = m_reader.take();
        if (listing)
            handleListing(reply, refused, m_reader.wasCut());
        else
            handleLine(reply);
        // One arrival may hold several replies, for example pipelined TOP replies, so the loop
        // reads on until the reader waits or the check has ended.
        if (isIdle())
            return; // the check ended; what else came belongs to no check
    }
}

void MailCheck::handleLine(const QByteArray &reply)
{
    emit serverTextChanged(QString::fromLatin1(reply));
    // Any line that contains "+OK" counts as positive, not only one that starts with it.
    const bool positive = reply.contains("+OK");
    // The account is read afresh on each reply, so the password sent is the current one; send
    // checks it again for line breaks.
    const Account account = m_account();
    auto refused = [this](const QString &text) {
        emit lastStatusChanged(text);
        fail(CheckFailure(CheckFailure::Kind::Refused, text), Teardown::QuitAndClose);
    };
    switch (m_step) {
    case Step::Connect:
        if (!positive)
            return refused(u"Couldn't Connect"_s);
        // Without STLS the greeting leads straight to USER; with implicit TLS the socket is
        // already encrypted.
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
            return fail(CheckFailure(CheckFailure::Kind::Insecure,
                            u"The server refused to secure the connection (STLS), so the user name and "
                            "password were not sent."_s),
                Teardown::QuitAndClose);
        }
        m_step = Step::Handshake;
        // The timer is restarted for the handshake; onEncrypted takes the dialogue on from there.
        m_replyTimer.start();
        m_socket.StartTls();
        return;
    case Step::Username:
        if (!positive)
            return refused(u"Bad User Name"_s);
        m_step = Step::Password;
        // The password goes out as given; only the status shows it masked.
        if (send("pass " + account.password + crlf))
            emit lastStatusChanged(u"pass ******"_s);
        return;
    case Step::Password:
        if (!positive) {
            // A busy mailbox or a passing fault of the server is no wrong password (RFC 2449 codes).
            const QByteArray code = Listings::responseCode(reply);
            // responseCode returns the code in upper case, so "[in-use]" also matches here.
            if (code == "IN-USE" || code == "SYS/TEMP") {
                const QString text = code == "IN-USE"
                    ? u"The mailbox is in use by another session; trying again at the next check."_s
                    : u"The server has a temporary problem; trying again at the next check."_s;
                emit lastStatusChanged(text);
                return fail(CheckFailure(CheckFailure::Kind::Busy, text), Teardown::QuitAndClose);
            }
            return refused(u"Bad Password for "_s + account.user);
        }
        m_step = Step::Stat;
        if (const QByteArray command = "stat " + crlf; send(command))
            emit lastStatusChanged(QString::fromLatin1(command));
        return;
    case Step::Stat:
        // Zero messages passes here; an unreadable count gives a negative value and fails.
        if (positive && statCount(reply) >= 0)
            return statReplied(reply);
        emit lastStatusChanged(u"Couldn't understand server, disconnected"_s);
        return fail(CheckFailure(CheckFailure::Kind::ServerError, u"Unknown Server Error, disconnecting"_s),
            Teardown::QuitAndClose);
    case Step::Utf8:
        // Refused or not, the headers are fetched; a server that needs UTF8 then shows placeholders.
        return sendUniqueIds();
    case Step::Disconnect:
    case Step::WaitConnect:
    case Step::Handshake:
    case Step::Capabilities:
    case Step::UniqueIds:
    case Step::LoggedOn:
    case Step::Sizes:
    case Step::Getting:
        break;
    }
    // A positive reply at a step that handles none is dropped; a negative one at such a step ends
    // the check as not understood.
    if (positive)
        return; // nothing awaited it: ignored
    const QString text = u"Couldn't Understand state or command"_s;
    emit lastStatusChanged(text);
    fail(CheckFailure(CheckFailure::Kind::NotUnderstood, text), Teardown::QuitAndClose);
}

void MailCheck::sendUser()
{
    m_step = Step::Username;
    if (const QByteArray command = "USER " + textBytes(m_account().user) + crlf; send(command))
        emit lastStatusChanged(QString::fromLatin1(command));
}

void MailCheck::statReplied(const QByteArray &reply)
{
    // The lists from the previous check are cleared, so a refused CAPA, UIDL or LIST leaves them
    // empty rather than stale.
    m_messageCount = statCount(reply);
    m_capabilities.clear();
    m_ids.clear();
    m_sizes.clear();
    // An empty mailbox skips CAPA, UIDL and LIST and goes straight to the count.
    if (m_messageCount <= 0)
        return evaluateCount();
    // What the server can do decides how the headers are fetched.
    m_step = Step::Capabilities;
    send("CAPA" + crlf);
}

void MailCheck::sendUniqueIds()
{
    m_step = Step::UniqueIds;
    send("UIDL" + crlf);
}

void MailCheck::handleListing(const QByteArray &reply, bool refused, bool cut)
{
    switch (m_step) {
    case Step::Capabilities:
        // A refused CAPA leaves the set empty. There is then no UTF8 command, and without
        // PIPELINING only one TOP is outstanding at a time.
        if (!refused)
            m_capabilities = Listings::capabilities(reply);
        if (m_capabilities.contains("UTF8")) {
            m_step = Step::Utf8;
            send("UTF8" + crlf);
            return;
        }
        return sendUniqueIds();
    case Step::UniqueIds:
        // A refused or cut UIDL leaves m_ids empty. New messages are then counted from the
        // remembered total, and no block is reused.
        if (!refused && !cut)
            m_ids = Listings::uniqueIds(reply, m_messageCount);
        return evaluateCount();
    case Step::Sizes:
        if (!refused && !cut)
            m_sizes = Listings::sizes(reply, m_messageCount);
        return startTops();
    case Step::Getting:
        // A refusal passes no block, so HeaderFetch skips that message; a cut reply still gives
        // its kept part.
        m_fetch.received(refused ? std::nullopt : std::optional<QByteArray>(reply), cut);
        return handOverRows();
    default:
        return;
    }
}

void MailCheck::evaluateCount()
{
    m_step = Step::LoggedOn;
    const QString key = accountKey();
    // Only a complete listing of ids tells which messages are new.
    const bool idsComplete = m_messageCount > 0 && m_ids.size() == m_messageCount;
    // As a set, two messages that share an id count once.
    QSet<QByteArray> ids;
    for (const QByteArray &id : std::as_const(m_ids))
        ids.insert(id);
    qint64 fresh = 0;
    // For example, with {a, b, c} seen and {b, c, d, e} listed, fresh is 2 even though the total
    // grew only from 3 to 4.
    if (idsComplete && m_known.seenValid && m_known.account == key) {
        // Known by id: a message deleted elsewhere no longer hides one that arrived.
        for (const QByteArray &id : std::as_const(ids))
            fresh += !m_known.seen.contains(id);
        m_rememberedCount = m_messageCount;
    } else {
        // For example, with 5 remembered and 8 present, fresh is 3; with 5 remembered and 3
        // present, the remembered count drops to 0 and all 3 are new.
        if (m_messageCount < m_rememberedCount)
            m_rememberedCount = 0; // the mailbox was emptied: everything present is new
        fresh = qint64(m_messageCount) - m_rememberedCount;
    }
    m_summary = signForm(fresh) + u" New Message(s), "_s + signForm(m_messageCount) + u" Total."_s;
    m_lastIds = ids;
    // Known state of another account is dropped whole, blocks included.
    if (m_known.account != key)
        m_known = Known();
    m_known.account = key;
    m_known.seen = ids;
    // The next check counts by id only if this one listed every id, or if the mailbox was empty.
    m_known.seenValid = idsComplete || m_messageCount == 0;

    emit lastCheckChanged(timeOfDay());
    if (m_log)
        m_log->note(u"counted %1, new %2"_s.arg(m_messageCount).arg(fresh));
    emit counted(m_messageCount,
        int(std::clamp<qint64>(fresh, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    // This total is the next fallback's baseline.
    m_rememberedCount = m_messageCount;

    m_step = Step::Sizes;
    m_keptBytes = 0;
    // m_keeping gathers this check's blocks. finish makes them the known blocks only when the
    // retrieval completes.
    m_keeping = Known();
    m_keeping.account = key;
    // Emitted for an empty mailbox too, so the list is cleared.
    emit retrievalStarted(m_messageCount);
    // An empty mailbox completes here; the Cancel teardown still sends QUIT over the open
    // connection.
    if (m_messageCount <= 0)
        return finish(Outcome::Completed, Teardown::Cancel);
    send("LIST" + crlf);
}

void MailCheck::startTops()
{
    m_step = Step::Getting;
    QHash<int, QByteArray> reused;
    // Blocks are reused only for the same account, matched through the unique id each current
    // number has now.
    if (m_known.account == accountKey()) {
        for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it)
            if (const auto block = m_known.blocks.constFind(it.value()); block != m_known.blocks.cend())
                reused.insert(it.key(), block.value());
    }
    const bool pipelining = m_capabilities.contains("PIPELINING");
    // Without PIPELINING the window is one command.
    m_fetch.plan(m_messageCount, std::move(reused), m_sizes, pipelining ? m_limits.pipelineCommands : 1,
        m_limits.pipelineBytes);
    handOverRows();
}

void MailCheck::handOverRows()
{
    for (;;) {
        // Ready rows are handed over first. Reused rows are ready at once, and asked rows are
        // ready once their reply has come.
        while (std::optional<HeaderFetch::Row> row = m_fetch.nextRow()) {
            if (!handOver(*row))
                return;
        }
        if (m_fetch.finished())
            return finish(Outcome::Completed, Teardown::Cancel);
        // send returns false only after it has ended the check itself.
        if (const QByteArray commands = m_fetch.commands(); !commands.isEmpty() && !send(commands))
            return;
        // The loop runs again only when the front row is ready, as when reused rows follow the
        // commands just sent; otherwise it waits for replies.
        if (!m_fetch.hasRow())
            return; // the replies are awaited
    }
}

bool MailCheck::handOver(HeaderFetch::Row &row)
{
    // The block is squeezed before it is counted, so the bound counts the bytes the block actually
    // keeps.
    squeeze(row.block);
    // Each row costs its bytes plus 256; 1000 rows of 2048 bytes add 2,304,000.
    m_keptBytes += row.block.size() + RowOverhead;
    // Past the bound the retrieval stops as failed; the rows already emitted stay in the list.
    if (m_keptBytes > m_limits.headerBytes) {
        emit serverTextChanged(
            u"The headers of this mailbox are larger than %1 MiB; the rest were not fetched"_s.arg(
                m_limits.headerBytes / (1024 * 1024)));
        finish(Outcome::Failed, Teardown::QuitAndClose);
        return false;
    }
    const QByteArray id = m_ids.value(row.number);
    // A reused block keeps the cut mark it had in the previous check.
    const bool cut = row.cut || (row.reused && m_known.cut.value(id));
    // A block without an id is still listed, but it cannot be kept for reuse.
    if (!id.isEmpty()) {
        m_keeping.blocks.insert(id, row.block);
        if (cut)
            m_keeping.cut.insert(id, true);
    }
    emit headerRetrieved(row.number, row.block, m_sizes.value(row.number, -1), cut);
    // A slot connected to headerRetrieved may have ended the check, for example by cancelling; the
    // caller then stops.
    return !isIdle();
}

int MailCheck::statCount(const QByteArray &reply)
{
    // Read from the blank after "+OK" up to and including the first blank after the count.
    const QString r = QString::fromLatin1(reply);
    // For "+OK 12 3456", the first blank in "12 3456" is at 2, so p is 3 and the span read from
    // index 3 is " 12 ".
    const qsizetype blank = r.mid(4).indexOf(u' ');
    const qsizetype p = blank < 0 ? 0 : blank + 1;
    return nearestCount(numericValue(QStringView(r).mid(3, p + 1)));
}

bool MailCheck::send(const QByteArray &command)
{
    // A field edited since the start must still not add commands of its own.
    if (m_step == Step::Username || m_step == Step::Password) {
        // chopped(2) drops the CR LF the callers append, so only the bytes of the field itself are
        // checked.
        if (holdsLineBreak(command.chopped(2))) {
            emit lastStatusChanged(lineBreakText());
            fail(CheckFailure(CheckFailure::Kind::Refused, lineBreakText()), Teardown::QuitAndClose);
            return false;
        }
    }
    if (m_log)
        m_log->client(command);
    m_socket.SendData(command);
    // Every command restarts the reply timer.
    m_replyTimer.start();
    return true;
}

void MailCheck::sendQuit()
{
    // QUIT bypasses send: it skips the line-break check, does not restart the reply timer, and
    // works from any step.
    const QByteArray quit = QByteArrayLiteral("quit\r\n");
    if (m_log)
        m_log->client(quit);
    m_socket.SendData(quit);
}

void MailCheck::fail(const CheckFailure &failure, Teardown teardown)
{
    finish(Outcome::Failed, teardown, failure);
}

void MailCheck::finish(std::optional<Outcome> outcome, Teardown teardown, std::optional<CheckFailure> failure)
{
    // Both are read before the step is reset, because the signals below depend on them.
    const bool running = m_step != Step::Disconnect;
    const bool retrieving = isRetrieving();
    m_step = Step::Disconnect;
    m_connectTimer.stop();
    m_replyTimer.stop();
    // An interrupted retrieval keeps the earlier reusable blocks; its own partial set in m_keeping
    // is dropped.
    if (retrieving && outcome == Outcome::Completed) {
        emit retrievalFinished();
        // What this check fetched is what the next one may reuse.
        m_known.blocks = std::move(m_keeping.blocks);
        m_known.cut = std::move(m_keeping.cut);
    }
    m_keeping = Known();
    tearDown(teardown);
    m_reader.clear();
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
    // A later call finds the step already at Disconnect, so checkEnded comes once for each running
    // check.
    if (running && outcome)
        emit checkEnded(*outcome);
}

void MailCheck::tearDown(Teardown teardown)
{
    // The state is read before closing, so the log records a close only when a connection was open
    // or already closing.
    const qint16 state = m_socket.State();
    const bool open = state == SocketControl::sckOpen || state == SocketControl::sckConnected;
    auto close = [&] {
        m_socket.Close();
        if (m_log && (open || state == SocketControl::sckClosing))
            m_log->closed();
    };
    switch (teardown) {
    case Teardown::Close:
        return close();
    case Teardown::QuitAndClose:
        // QUIT is sent only when fully connected; any other state is just closed.
        if (state == SocketControl::sckConnected)
            sendQuit();
        return close();
    case Teardown::Cancel:
        // Cancel reports by state: an open connection gets QUIT and a status, an attempt still
        // connecting gets a status, and an error state is closed silently.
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
    // A click while a check runs is ignored.
    if (isIdle())
        StartCheck();
}

void MailCheck::shutDown()
{
    // Every signal is blocked, so shutting down reports nothing; the socket is closed without
    // QUIT.
    const QSignalBlocker quiet(this);
    finish(Outcome::Cancelled, Teardown::Close);
}

void MailCheck::timeoutTick()
{
    m_timeoutCountdown -= 1;
    // With a timeout of 30, the countdown shows 30 down to 0 and fails on the 31st tick, when the
    // countdown reaches -1.
    emit serverTextChanged(u"Timeout in "_s + signForm(qint64(m_timeoutCountdown + 1)) + u" seconds."_s);
    if (m_timeoutCountdown >= 0)
        return;
    emit lastStatusChanged(u"Connect Failed!"_s);
    // The countdown is reset for the next connection attempt.
    m_timeoutCountdown = m_connectTimeout;
    const QString text = u"Connection to \""_s + m_socket.RemoteHost() + u"\" timed out."_s;
    emit serverTextChanged(text);
    fail(CheckFailure(CheckFailure::Kind::TimedOut, text), Teardown::Close);
}

void MailCheck::replyTimeout()
{
    // While connecting, the connect countdown is the only time-out that applies.
    if (isIdle() || m_step == Step::WaitConnect)
        return;
    const QString text = u"No reply from the server for %1 seconds"_s.arg(m_connectTimeout);
    emit lastStatusChanged(text);
    emit serverTextChanged(text);
    fail(CheckFailure(CheckFailure::Kind::TimedOut, text), Teardown::QuitAndClose);
}

void MailCheck::onClosed()
{
    // The last replies may have come with the close: they are read before the close is judged, so
    // a server that hangs up right after its last reply gives the same outcome every time.
    if (const QByteArray rest = m_socket.GetData(); !rest.isEmpty() && !isIdle()) {
        if (m_log)
            m_log->server(rest);
        m_reader.append(rest);
        readReplies();
    }
    // Reading the rest may have ended the check; only the socket is then closed.
    if (isIdle()) {
        tearDown(Teardown::Close);
        return;
    }
    emit serverTextChanged(QString());
    // A close while the check still runs is a failure, with its status text cleared.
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
    // For an unknown or unreachable host, the text becomes the error number in place of the
    // description.
    if (number == SocketControl::sckHostNotFound || number == SocketControl::sckHostUnreachable) {
        emit lastStatusChanged(u"No Route to host"_s);
        text = u"Error #"_s + signForm(number);
    }
    emit serverTextChanged(text);
    fail(CheckFailure(CheckFailure::Kind::SocketError, text, std::nullopt, number), Teardown::Close);
}
