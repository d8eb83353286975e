/*
 * Parses the headless command line and runs one mail check inside a QCoreApplication loop,
 * printing its outcome. parse hands back either the options or the exit code to end with. run lays
 * the command-line server, user and password over the stored account and wires MailCheck's signals
 * into local variables and a header model. It leaves the loop when the check ends or the timeout
 * fires. Output goes to stdout as one JSON object or as tab-separated lines; an incomplete check
 * adds its last status and server text on stderr.
 */
#include "app/HeadlessCheck.h"

#include "about/ProgramInfo.h"
#include "headers/HeaderListModel.h"
#include "platform/StderrPrompts.h"
#include "platform/TcpSocketControl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

void printLine(std::FILE *out, const QString &text)
{
    // Text is written as UTF-8 whatever the locale, one line per call.
    std::fprintf(out, "%s\n", text.toUtf8().constData());
}

// A text for one output line: tabs separate the fields, so none may hide inside one.
QString oneLine(QString text)
{
    // Every control character, tab and newline included, and DEL become spaces, so a subject
    // holding a tab cannot add a field and one holding a newline cannot add a row.
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    return text;
}

} // namespace

std::variant<HeadlessCheck::Options, int> HeadlessCheck::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Vantro: a new-mail notifier for one POP3 mailbox."_s);
    const QCommandLineOption checkOnce(u"check-once"_s, u"Check the mailbox once, print the outcome and exit."_s);
    const QCommandLineOption json(u"json"_s, u"Print the outcome as one JSON object."_s);
    const QCommandLineOption timeout(u"timeout"_s, u"Give up when the check has not ended after S seconds (300)."_s,
                                     u"S"_s, u"300"_s);
    const QCommandLineOption server(u"server"_s, u"Mail server, optionally with :PORT."_s, u"HOST[:PORT]"_s);
    const QCommandLineOption user(u"user"_s, u"User name."_s, u"NAME"_s);
    const QCommandLineOption passwordFile(u"password-file"_s, u"Read the password from the first line of FILE."_s,
                                          u"FILE"_s);
    const QCommandLineOption help(QStringList { u"h"_s, u"help"_s }, u"Show this help."_s);
    const QCommandLineOption version(QStringList { u"v"_s, u"version"_s }, u"Show the version."_s);
    parser.addOptions({ checkOnce, json, timeout, server, user, passwordFile, help, version });

    // QCommandLineParser takes the first element as the program name, so one is put in front of
    // the bare arguments.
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
    // Help and version are handled before this, so "--help" alone ends with Success; anything else
    // needs --check-once and no positional argument.
    if (!parser.isSet(checkOnce) || !parser.positionalArguments().isEmpty()) {
        printLine(stderr, u"Usage: vantro [--check-once [--json] [--timeout S] [--server HOST[:PORT]] [--user NAME] "
                          "[--password-file FILE]]"_s);
        return UsageError;
    }
    Options options;
    options.json = parser.isSet(json);
    bool ok = false;
    // The default "300" parses; "abc", "1.5" or "0" end with UsageError.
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
    return options;
}

int HeadlessCheck::run(const Options &options, const AccountLoader &storedAccount)
{
    // Each option given replaces one field of the stored account; the other fields keep their
    // stored values.
    MailCheck::Account account = storedAccount();
    if (options.server)
        account.server = *options.server;
    if (options.user)
        account.user = *options.user;
    if (options.passwordFile) {
        QFile file(*options.passwordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            printLine(stderr, u"Cannot read the password file: "_s + file.errorString());
            return UsageError;
        }
        // Only the first line is read, with trailing CR and LF chopped: "secret\r\n" gives
        // "secret", and an empty file gives an empty password.
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        account.password = line;
    }

    TcpSocketControl socket;
    StderrPrompts prompts;
    HeaderListModel rows;
    // The loader captures account by reference, so the check sees the overridden fields.
    MailCheck check(socket, prompts, [&account] { return account; });

    QString lastStatus;
    QString serverText;
    int total = 0;
    int fresh = 0;
    QObject::connect(&check, &MailCheck::lastStatusChanged, [&](const QString &t) { lastStatus = t; });
    QObject::connect(&check, &MailCheck::serverTextChanged, [&](const QString &t) { serverText = t; });
    QObject::connect(&check, &MailCheck::headersCleared, [&] { rows.clear(); });
    QObject::connect(&check, &MailCheck::headerAdded,
                     [&](int number, const QByteArray &block) { rows.add(number, block); });
    // A run of its own remembers no earlier count, so every message present is new.
    QObject::connect(&check, &MailCheck::trayRefreshed, [&] {
        // fresh copies the total clamped at 0: a count below zero leaves fresh at 0 while total
        // keeps the negative value.
        total = check.MessageCount();
        fresh = qMax(0, total);
    });

    std::optional<MailCheck::Outcome> outcome;
    // outcome is set before the loop is left, so after exec() returns, a set outcome means the
    // check ended and an empty one means the timer ended the loop first.
    QObject::connect(&check, &MailCheck::checkEnded, [&](MailCheck::Outcome o) {
        outcome = o;
        QCoreApplication::exit(0);
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] { QCoreApplication::exit(0); });
    giveUp.start(options.timeoutSeconds * 1000);

    // Posted to the event loop, so the check begins only once exec() runs and its signals are
    // handled there.
    QTimer::singleShot(0, &check, [&check] { check.StartCheck(); });
    QCoreApplication::exec();
    socket.Close();

    if (!outcome) {
        printLine(stderr, u"The check did not end within %1 seconds."_s.arg(options.timeoutSeconds));
        return Failure;
    }
    const bool completed = *outcome == MailCheck::Outcome::Completed;
    // A check that did not complete tells why on stderr; its normal output is still printed on
    // stdout.
    if (!completed) {
        if (!lastStatus.isEmpty())
            printLine(stderr, oneLine(lastStatus).trimmed());
        if (!serverText.trimmed().isEmpty())
            printLine(stderr, oneLine(serverText).trimmed());
    }

    if (options.json) {
        QJsonArray messages;
        for (int i = 0; i < rows.rowCount(); ++i) {
            const HeaderListModel::Row row = rows.row(i);
            messages.append(QJsonObject { { u"number"_s, row.number },
                                          { u"from"_s, row.from },
                                          { u"subject"_s, row.subject },
                                          { u"date"_s, row.date } });
        }
        const QJsonObject result { { u"status"_s, lastStatus },
                                   { u"new"_s, fresh },
                                   { u"total"_s, total },
                                   { u"messages"_s, messages } };
        std::fprintf(stdout, "%s", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
        std::fprintf(stdout, "\n");
    } else {
        // The status comes first, then one row per header: number, sender, subject and date,
        // separated by tabs.
        printLine(stdout, oneLine(lastStatus));
        for (int i = 0; i < rows.rowCount(); ++i) {
            const HeaderListModel::Row row = rows.row(i);
            printLine(stdout, QString::number(row.number) + u'\t' + oneLine(row.from) + u'\t' + oneLine(row.subject)
                                  + u'\t' + oneLine(row.date));
        }
    }
    std::fflush(stdout);
    // Only a completed check exits with 0; an incomplete one gives 1 even though its output was
    // printed.
    return completed ? Success : Failure;
}
