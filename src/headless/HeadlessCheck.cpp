/*
 * Runs the command-line check: parse turns the arguments into Options, or into an exit code when
 * help, the version or a usage error ends the program at once. run then loads the stored accounts,
 * lets --server and --user replace the current account's, and picks the password from the file or
 * from a stored entry with exactly that server and user name. It loads the ids reported before,
 * runs one HeadlessRun check and writes any failure lines to err. It saves the listed ids only for
 * a completed check with --mark-seen, then prints the outcome to out.
 */
#include "headless/HeadlessCheck.h"

#include "about/ProgramInfo.h"
#include "headers/HeaderList.h"
#include "headless/HeadlessOutput.h"
#include "headless/HeadlessRun.h"
#include "headless/SeenIds.h"

#include <QCommandLineParser>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

void printLine(std::FILE *out, const QString &text)
{
    // The text goes out as UTF-8 with a newline added.
    std::fprintf(out, "%s\n", text.toUtf8().constData());
}

void write(std::FILE *out, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    // Flushed at once, so the failure lines reach the stream before anything printed after them.
    std::fflush(out);
}

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        // A failed open leaves a negative descriptor, which is never passed to close.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

QString systemError()
{
    // errno is read here, straight after the failing call, before any later call can change it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The first line of a password file without its line end, or why there is none. Only a
// regular file is read, and only up to the bound: a FIFO, a terminal or /dev/zero would hold
// the start before the time-out is even armed.
std::optional<QByteArray> readPasswordFile(const QString &path, QString &error)
{
    // Not blocking on open: a FIFO would wait for a writer before it could be looked at.
    const FileDescriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    // fstat runs only on a descriptor that opened, and it checks that same open file, so the file
    // tested is the file read.
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0) {
        error = u"Cannot read the password file: "_s + systemError();
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = u"The password file must be a regular file: "_s + path;
        return std::nullopt;
    }
    constexpr qsizetype bound = HeadlessCheck::MaxPasswordFileBytes;
    // One byte past the bound is read, to tell a first line that is too long from one that just
    // fits. With a bound of 65536, a file of exactly 65536 bytes without a newline gives 65536
    // bytes read and is accepted. A 65537th byte without any newline is refused.
    QByteArray bytes(bound + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        // A read cut short by a signal is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = u"Cannot read the password file: "_s + systemError();
            return std::nullopt;
        }
        // End of file: whatever was read so far is the whole text.
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    qsizetype end = bytes.indexOf('\n');
    // A newline anywhere in the bytes read ends the line, even when the file goes on past the
    // bound.
    if (end < 0 && got > bound) {
        error = u"The first line of the password file is longer than %1 bytes."_s.arg(bound);
        return std::nullopt;
    }
    QByteArray line = end < 0 ? bytes : bytes.left(end);
    // Every trailing carriage return is removed: "secret\r\r" gives "secret". An empty first line
    // gives an empty password, not an error.
    while (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The stored password of exactly this server and user name: the first history entry's, else
// the current account's when it is this one.
std::optional<QByteArray> storedPasswordOf(
    const HeadlessCheck::StoredAccounts &stored, const QString &server, const QString &user)
{
    // The first matching history entry wins, and any later duplicate of it is ignored.
    for (const MailCheck::Account &entry : stored.history) {
        if (entry.server == server && entry.user == user)
            return entry.password;
    }
    // The current account is looked at only when no history entry matches.
    if (stored.current.server == server && stored.current.user == user)
        return stored.current.password;
    return std::nullopt;
}

} // namespace

std::variant<HeadlessCheck::Options, int> HeadlessCheck::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Vantro: a new-mail notifier for one POP3 mailbox."_s);
    const QCommandLineOption checkOnce(
        u"check-once"_s, u"Check the mailbox once, print the outcome and exit."_s);
    const QCommandLineOption json(u"json"_s, u"Print the outcome as one JSON object."_s);
    const QCommandLineOption timeout(
        u"timeout"_s, u"Give up when the check has not ended after S seconds (300)."_s, u"S"_s, u"300"_s);
    const QCommandLineOption server(u"server"_s,
                                    u"Mail server: HOST[:PORT] in the clear, pop3s://HOST[:PORT] over TLS, "
                                    "pop3://HOST[:PORT] secured with STLS."_s,
                                    u"SERVER"_s);
    const QCommandLineOption user(u"user"_s, u"User name."_s, u"NAME"_s);
    const QCommandLineOption passwordFile(
        u"password-file"_s, u"Read the password from the first line of FILE."_s, u"FILE"_s);
    const QCommandLineOption caFile(u"ca-file"_s, u"Also trust the PEM certificates in FILE as roots."_s, u"FILE"_s);
    const QCommandLineOption markSeen(u"mark-seen"_s,
        u"Remember the messages listed now as reported: the next run counts only later ones as new."_s);
    const QCommandLineOption help(QStringList { u"h"_s, u"help"_s }, u"Show this help."_s);
    const QCommandLineOption version(QStringList { u"v"_s, u"version"_s }, u"Show the version."_s);
    parser.addOptions({ checkOnce, json, timeout, server, user, passwordFile, caFile, markSeen, help, version });

    // QCommandLineParser takes the first argument as the program name, so one is put in front of
    // the ones given.
    if (!parser.parse(QStringList { u"vantro"_s } + arguments)) {
        printLine(stderr, parser.errorText());
        return UsageError;
    }
    // Help and the version are handled before --check-once is required, so "--help" alone exits
    // with Success.
    if (parser.isSet(help)) {
        printLine(stdout, parser.helpText());
        return Success;
    }
    if (parser.isSet(version)) {
        printLine(stdout, ProgramInfo::versionText());
        return Success;
    }
    if (!parser.isSet(checkOnce) || !parser.positionalArguments().isEmpty()) {
        printLine(stderr, usage());
        return UsageError;
    }
    Options options;
    options.json = parser.isSet(json);
    bool ok = false;
    // toInt fails on text that is not a number. Both "0" and "2147484" are refused: the second
    // passes MaxTimeoutSeconds.
    options.timeoutSeconds = parser.value(timeout).toInt(&ok);
    if (!ok || options.timeoutSeconds <= 0 || options.timeoutSeconds > MaxTimeoutSeconds) {
        printLine(stderr, u"--timeout needs a whole number of seconds from 1 to %1."_s.arg(MaxTimeoutSeconds));
        return UsageError;
    }
    // An option that was not given stays empty, so run keeps the stored value for it.
    if (parser.isSet(server))
        options.server = parser.value(server);
    if (parser.isSet(user))
        options.user = parser.value(user);
    if (parser.isSet(passwordFile))
        options.passwordFile = parser.value(passwordFile);
    if (parser.isSet(caFile))
        options.caFile = parser.value(caFile);
    options.markSeen = parser.isSet(markSeen);
    return options;
}

QString HeadlessCheck::usage()
{
    return u"Usage: vantro [--check-once [--json] [--timeout S] [--server SERVER] [--user NAME] "
           "[--password-file FILE] [--ca-file FILE] [--mark-seen]]"_s;
}

int HeadlessCheck::run(const Options &options, const AccountLoader &storedAccounts, SocketControl &socket,
    SessionLog *log, std::FILE *out, std::FILE *err)
{
    const StoredAccounts stored = storedAccounts();
    MailCheck::Account account = stored.current;
    if (options.server)
        account.server = *options.server;
    if (options.user)
        account.user = *options.user;
    // A password file always wins. When it cannot be read, the check never starts.
    if (options.passwordFile) {
        QString error;
        const std::optional<QByteArray> password = readPasswordFile(*options.passwordFile, error);
        if (!password) {
            printLine(err, error);
            return UsageError;
        }
        // Without --server, --user or a password file, the current account keeps its own stored
        // password.
        account.password = *password;
    } else if (options.server || options.user) {
        // The stored account's password must never reach another server or user name.
        const std::optional<QByteArray> password = storedPasswordOf(stored, account.server, account.user);
        if (!password) {
            printLine(err,
                u"No password is stored for user \"%1\" at \"%2\"; give it with --password-file FILE."_s.arg(
                    account.user, account.server));
            return UsageError;
        }
        account.password = *password;
    }

    // New is what this account's earlier runs did not report; with no such record, everything is.
    const SeenIds seenIds(options.seenFolder.isEmpty() ? SeenIds::defaultFolder() : options.seenFolder,
        account.server, account.user);
    HeaderList rows;
    // seenIds.load() is passed as read. HeadlessRun counts every message as new only when it gets
    // no set.
    const HeadlessResult result
        = HeadlessRun::run(socket, account, rows, options.timeoutSeconds, log, seenIds.load());
    // errorLines gives nothing for a completed check, so err stays silent on success.
    write(err, HeadlessOutput::errorLines(result));
    // Because of the && order, a failed or timed-out check never overwrites the remembered ids.
    if (options.markSeen && result.completed() && !seenIds.save(result.ids))
        printLine(err, u"The reported messages could not be remembered in %1."_s.arg(seenIds.path()));
    // A check that timed out has no outcome and prints nothing to out. One that ended in failure
    // still prints its status and rows.
    if (result.outcome) {
        // Pieces are written as they come and flushed once, after the last one.
        const HeadlessOutput::Sink sink = [out](const QByteArray &piece) {
            std::fwrite(piece.constData(), 1, size_t(piece.size()), out);
        };
        if (options.json)
            HeadlessOutput::json(result, rows, sink);
        else
            HeadlessOutput::text(result, rows, sink);
        std::fflush(out);
    }
    // Every check that did not complete, timed out ones included, exits with Failure.
    return result.completed() ? Success : Failure;
}
