// Runs several checks of one mailbox in one process, as the window program does every few
// minutes: one MailCheck, one socket control and one header list for all of them, so whatever a
// check keeps for the next one is there. Between two checks it can run a command (e.g. one that
// delivers new mail). For each check it reports the time, the bytes each way (counted at the
// socket control) and what the check counted. Run by bench/link-bench.sh.
//
// Usage: recheck_bench --server S --user U --password-file F [--ca-file PEM] [--checks N]
//                      [--timeout S] [-- COMMAND ARGS...]
// Prints one JSON object; exits 0 when every check completed and every command succeeded.
#include "CountingSocketControl.h"

#include "check/HeaderListBinding.h"
#include "check/MailCheck.h"
#include "headers/HeaderList.h"
#include "platform/TcpSocketControl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QTimer>

#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// CPU time used by the whole process, all threads included; only differences of two readings are
// used.
double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// An empty optional means the time-out timer, not checkEnded, stopped the loop.
QString outcomeName(std::optional<MailCheck::Outcome> outcome)
{
    if (!outcome)
        return u"timed out"_s;
    switch (*outcome) {
    case MailCheck::Outcome::Completed:
        return u"completed"_s;
    case MailCheck::Outcome::Failed:
        return u"failed"_s;
    case MailCheck::Outcome::Cancelled:
        return u"cancelled"_s;
    }
    // Reached only for a value outside the three named outcomes.
    return {};
}

// Exits with 2, apart from the 1 that main returns when a check or command did not go well.
void fail(const QString &text)
{
    std::fprintf(stderr, "recheck_bench: %s\n", qPrintable(text));
    std::exit(2);
}

// One check, from StartCheck to its end (or the time-out), with what it cost.
QJsonObject runCheck(
    MailCheck &check, CountingSocketControl &socket, const HeaderList &rows, int timeoutSeconds)
{
    // The counts stay -1 in the report when the check never emits counted.
    std::optional<MailCheck::Outcome> outcome;
    int total = -1;
    int fresh = -1;
    QString failure;
    // Each connection names the loop as context and is cut again below, because the lambdas hold
    // references to these locals and the same MailCheck is used by every later call.
    QEventLoop loop;
    const auto counted = QObject::connect(&check, &MailCheck::counted, &loop, [&](int t, int f) {
        total = t;
        fresh = f;
    });
    const auto failed = QObject::connect(
        &check, &MailCheck::failed, &loop, [&](const CheckFailure &f) { failure = f.text; });
    const auto ended = QObject::connect(&check, &MailCheck::checkEnded, &loop, [&](MailCheck::Outcome o) {
        outcome = o;
        loop.quit();
    });
    // The timer quits the loop without setting outcome, which is how a time-out is told apart from
    // an end.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    giveUp.start(timeoutSeconds * 1000);

    // Counts are zeroed first, so the byte and read figures belong to this check alone.
    socket.resetCounts();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    // StartCheck is posted instead of called so that it runs inside loop.exec(). A checkEnded
    // emitted at once would otherwise call quit before exec started, which exec does not keep, and
    // the loop would wait for the full time-out.
    QTimer::singleShot(0, &check, [&check] { check.StartCheck(); });
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    // After a time-out the check is still running, so it is cancelled before the next StartCheck.
    if (!outcome)
        check.cancelClicked();
    QObject::disconnect(counted);
    QObject::disconnect(failed);
    QObject::disconnect(ended);

    // "rows" is the header list's size after this check, so what the list kept from earlier checks
    // shows up here.
    QJsonObject result {
        { u"outcome"_s, outcomeName(outcome) },
        { u"seconds"_s, seconds },
        { u"cpu_seconds"_s, cpu },
        { u"bytes_received"_s, double(socket.bytesReceived()) },
        { u"bytes_sent"_s, double(socket.bytesSent()) },
        { u"reads"_s, double(socket.reads()) },
        { u"total"_s, total },
        { u"fresh"_s, fresh },
        { u"rows"_s, rows.rowCount() },
    };
    if (!failure.isEmpty())
        result.insert(u"failure"_s, failure);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Several checks of one mailbox in one process."_s);
    const QCommandLineOption server(u"server"_s, u"Server text as Vantro takes it."_s, u"S"_s);
    const QCommandLineOption user(u"user"_s, u"User name."_s, u"NAME"_s);
    const QCommandLineOption passwordFile(u"password-file"_s, u"Password in the first line."_s, u"FILE"_s);
    const QCommandLineOption caFile(u"ca-file"_s, u"PEM roots trusted besides the system's."_s, u"FILE"_s);
    // Default of 2 checks: the first and one recheck.
    const QCommandLineOption checks(u"checks"_s, u"Number of checks (2)."_s, u"N"_s, u"2"_s);
    const QCommandLineOption timeout(
        u"timeout"_s, u"Seconds one check may take (3600)."_s, u"S"_s, u"3600"_s);
    parser.addOptions({ server, user, passwordFile, caFile, checks, timeout });
    parser.addHelpOption();
    parser.addPositionalArgument(
        u"command"_s, u"Run between two checks (after --)."_s, u"[-- COMMAND ARGS...]"_s);
    parser.process(app);
    if (!parser.isSet(server) || !parser.isSet(user) || !parser.isSet(passwordFile))
        fail(u"--server, --user and --password-file are needed"_s);
    bool ok = false;
    const int checkCount = parser.value(checks).toInt(&ok);
    if (!ok || checkCount < 1)
        fail(u"--checks needs a whole number above 0"_s);
    const int timeoutSeconds = parser.value(timeout).toInt(&ok);
    // The upper bound keeps timeoutSeconds * 1000 in an int: 24 * 3600 * 1000 = 86,400,000.
    if (!ok || timeoutSeconds < 1 || timeoutSeconds > 24 * 3600)
        fail(u"--timeout needs a number of seconds"_s);
    // Everything after "--" arrives as positional arguments: the program and then its arguments.
    const QStringList command = parser.positionalArguments();

    QFile file(parser.value(passwordFile));
    if (!file.open(QIODevice::ReadOnly))
        fail(u"cannot read %1"_s.arg(file.fileName()));
    // Only the first line is the password; both CR and LF are chopped, so "pw\r\n" gives "pw".
    QByteArray password = file.readLine();
    while (password.endsWith('\n') || password.endsWith('\r'))
        password.chop(1);
    const MailCheck::Account account { parser.value(server), parser.value(user), password };

    TcpSocketControl tcp;
    // Extra roots are added only when --ca-file is given, and a file holding no PEM certificate
    // stops the run.
    if (parser.isSet(caFile)) {
        const QList<QSslCertificate> roots = QSslCertificate::fromPath(parser.value(caFile));
        if (roots.isEmpty())
            fail(u"no PEM certificate in %1"_s.arg(parser.value(caFile)));
        tcp.setExtraCaCertificates(roots);
    }
    // The counting control wraps the TCP one, so every byte the check sends or reads passes
    // through it and is counted.
    CountingSocketControl socket(tcp);
    HeaderList rows;
    // The account is read once above; the lambda hands the same one to every check.
    MailCheck check(socket, [&account] { return account; });
    bindHeaderList(check, rows);

    QJsonArray results;
    bool allWell = true;
    for (int n = 1; n <= checkCount; ++n) {
        // The command runs only between checks, before checks 2 to N and never before the first.
        if (n > 1 && !command.isEmpty()) {
            QElapsedTimer clock;
            clock.start();
            const int status = QProcess::execute(command.first(), command.mid(1));
            std::fprintf(stderr, "recheck_bench: command between checks %d and %d: exit %d, %.3f s\n", n - 1,
                n, status, double(clock.nsecsElapsed()) / 1e9);
            // A command that exits non-zero, or cannot be run at all, makes the exit status 1
            // while the checks still go on.
            allWell = allWell && status == 0;
        }
        const QJsonObject result = runCheck(check, socket, rows, timeoutSeconds);
        allWell = allWell && result.value(u"outcome"_s) == u"completed"_s;
        results.append(result);
    }
    // Shut down once, after the last check, because all checks share this MailCheck.
    check.shutDown();

    // The compact form puts the whole report on a single line of stdout.
    const QByteArray report
        = QJsonDocument(QJsonObject { { u"server"_s, account.server }, { u"checks"_s, results } })
              .toJson(QJsonDocument::Compact);
    std::fwrite(report.constData(), 1, size_t(report.size()), stdout);
    std::fputc('\n', stdout);
    return allWell ? 0 : 1;
}
