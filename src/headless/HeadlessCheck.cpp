#include "headless/HeadlessCheck.h"

#include "about/ProgramInfo.h"
#include "headers/HeaderList.h"
#include "headless/HeadlessOutput.h"
#include "headless/HeadlessRun.h"

#include <QCommandLineParser>
#include <QFile>

#include <variant>

using namespace Qt::StringLiterals;

namespace {

void printLine(std::FILE *out, const QString &text)
{
    std::fprintf(out, "%s\n", text.toUtf8().constData());
}

void write(std::FILE *out, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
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
    const QCommandLineOption help(QStringList { u"h"_s, u"help"_s }, u"Show this help."_s);
    const QCommandLineOption version(QStringList { u"v"_s, u"version"_s }, u"Show the version."_s);
    parser.addOptions({ checkOnce, json, timeout, server, user, passwordFile, caFile, help, version });

    if (!parser.parse(QStringList { u"vantro"_s } + arguments)) {
        printLine(stderr, parser.errorText());
        return UsageError;
    }
    if (parser.isSet(help)) {
        printLine(stdout, parser.helpText());
        return Success;
    }
    if (parser.isSet(version)) {
        printLine(stdout, ProgramInfo::versionText());
        return Success;
    }
    if (!parser.isSet(checkOnce) || !parser.positionalArguments().isEmpty()) {
        printLine(stderr,
            u"Usage: vantro [--check-once [--json] [--timeout S] [--server HOST[:PORT]] [--user NAME] "
            "[--password-file FILE] [--ca-file FILE]]"_s);
        return UsageError;
    }
    Options options;
    options.json = parser.isSet(json);
    bool ok = false;
    options.timeoutSeconds = parser.value(timeout).toInt(&ok);
    if (!ok || options.timeoutSeconds <= 0) {
        printLine(stderr, u"--timeout needs a whole number of seconds above 0."_s);
        return UsageError;
    }
    if (parser.isSet(server))
        options.server = parser.value(server);
    if (parser.isSet(user))
        options.user = parser.value(user);
    if (parser.isSet(passwordFile))
        options.passwordFile = parser.value(passwordFile);
    if (parser.isSet(caFile))
        options.caFile = parser.value(caFile);
    return options;
}

int HeadlessCheck::run(const Options &options, const AccountLoader &storedAccount, SocketControl &socket,
    SessionLog *log, std::FILE *out, std::FILE *err)
{
    MailCheck::Account account = storedAccount();
    if (options.server)
        account.server = *options.server;
    if (options.user)
        account.user = *options.user;
    if (options.passwordFile) {
        QFile file(*options.passwordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            printLine(err, u"Cannot read the password file: "_s + file.errorString());
            return UsageError;
        }
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        account.password = line;
    }

    HeaderList rows;
    const HeadlessResult result = HeadlessRun::run(socket, account, rows, options.timeoutSeconds, log);
    write(err, HeadlessOutput::errorLines(result));
    if (result.outcome)
        write(out, options.json ? HeadlessOutput::json(result, rows) : HeadlessOutput::text(result, rows));
    return result.completed() ? Success : Failure;
}
