#include "app/Module1.h"

#include "accounts/PasswordCrypt.h"
#include "accounts/StoredSettings.h"
#include "app/CommandLine.h"
#include "app/WindowProgram.h"
#include "check/SessionLog.h"
#include "desktop/AutostartEntry.h"
#include "desktop/DesktopIdentity.h"
#include "desktop/DesktopNotifier.h"
#include "desktop/KeyringPasswords.h"
#include "desktop/SingleInstance.h"
#include "desktop/WakeWatch.h"
#include "headless/HeadlessCheck.h"
#include "platform/CertificatePins.h"
#include "platform/DesCipher.h"
#include "platform/DesktopShellOpener.h"
#include "platform/IconResource.h"
#include "platform/IniSettingsStore.h"
#include "platform/QtMediaPlayer.h"
#include "platform/QtPrompts.h"
#include "platform/QtTrayShell.h"
#include "platform/StderrPrompts.h"
#include "platform/TcpSocketControl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSslCertificate>

#include <cstdio>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

void printError(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

int runHeadless(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"Vantro"_s);
    QCoreApplication::setApplicationName(u"Vantro"_s);
    const auto parsed = HeadlessCheck::parse(QCoreApplication::arguments().mid(1));
    if (const int *exitCode = std::get_if<int>(&parsed))
        return *exitCode;
    const auto &options = std::get<HeadlessCheck::Options>(parsed);

    // The stored accounts, read the way the window reads them; nothing is ever written.
    auto storedAccounts = [] {
        IniSettingsStore store;
        StderrPrompts stderrPrompts;
        Prompts &prompts = stderrPrompts;
        if (!store.problem().isEmpty())
            prompts.message(store.problem());
        DesCipher cipher;
        PasswordCrypt crypt(cipher, prompts);
        const StoredSettings stored = StoredSettings::load(store, crypt);
        if (!stored.decryptRefused.isEmpty())
            prompts.message(PasswordCrypt::decryptFailedText(stored.decryptRefused));
        HeadlessCheck::StoredAccounts accounts;
        // A kept stored form has no bytes to send: such an account has no password here.
        accounts.current = { stored.server, stored.user, stored.pass.bytes() };
        for (qsizetype i = 0; i < stored.serverList.size(); ++i)
            accounts.history.append(
                { stored.serverList.at(i), stored.nameList.value(i), stored.passList.value(i).bytes() });
        return accounts;
    };
    TcpSocketControl socket;
    // Certificates trusted in the window are trusted here too; nothing here ever asks or stores.
    IniSettingsStore pinStore;
    const CertificatePins pins(pinStore);
    socket.setCertificatePins([&pins](const QString &hostPort) { return pins.pinFor(hostPort); });
    if (options.caFile) {
        const QList<QSslCertificate> roots = QSslCertificate::fromPath(*options.caFile, QSsl::Pem);
        if (roots.isEmpty()) {
            std::fprintf(stderr, "No PEM certificate could be read from the CA file %s\n",
                         qPrintable(*options.caFile));
            return HeadlessCheck::UsageError;
        }
        socket.setExtraCaCertificates(roots);
    }
    const std::unique_ptr<SessionLog> sessionLog = SessionLog::fromEnvironment();
    return HeadlessCheck::run(options, storedAccounts, socket, sessionLog.get());
}

int runWindows(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"Vantro"_s);
    QCoreApplication::setApplicationName(u"Vantro"_s);
    // The program's lifetime rule decides when it ends (the main window may sit in the tray).
    QApplication::setQuitOnLastWindowClosed(false);
    // Task bars group every window of ours under the installed entry and its icon; a window
    // without an icon of its own (the finger window) takes the program's.
    QGuiApplication::setDesktopFileName(DesktopIdentity::desktopFileName());
    QApplication::setWindowIcon(iconResource(1));

    IniSettingsStore settings;
    // One program per settings file in a session: a later start brings the running one forward.
    SingleInstance instance(SingleInstance::defaultSocketPath(settings.fileName()));
    if (!instance.claim()) {
        if (!instance.notifyRunning())
            printError(u"vantro: another Vantro is running but did not answer."_s);
        return 0;
    }

    TcpSocketControl socket;
    QtPrompts prompts;
    // Pins share the settings' store: two stores of one file would overwrite each other.
    CertificatePins pins(settings);
    socket.setCertificatePins([&pins](const QString &hostPort) { return pins.pinFor(hostPort); });
    QtTrayShell trayShell;
    QtMediaPlayer player(nullptr);
    DesktopShellOpener shell;
    const std::unique_ptr<SessionLog> sessionLog = SessionLog::fromEnvironment();
    DesktopNotifier notifier;
    KeyringPasswords keyring;
    AutostartEntry autostart = AutostartEntry::forThisProgram();
    WakeWatch wake;

    MainServices services { socket, prompts, settings, trayShell, player, player.bar(), shell,
        sessionLog.get(), 79, &pins };
    services.notifier = &notifier;
    services.keyring = &keyring;
    services.autostart = &autostart;
    services.wake = &wake;
    // exit(), not quit(): it also leaves a modal box's loop, and works before exec() has started.
    WindowProgram program(services, [] { QCoreApplication::exit(0); });
    program.answerLaterStarts(instance);
    prompts.setParent(&program.main());
    if (!program.start())
        return 0; // ended while starting
    return QApplication::exec();
}

} // namespace

int Module1::Main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine::Choice choice = CommandLine::choose(arguments);
    switch (choice.mode) {
    case CommandLine::Mode::UsageError:
        printError(u"vantro: "_s + choice.error);
        printError(HeadlessCheck::usage());
        return HeadlessCheck::UsageError;
    case CommandLine::Mode::Headless:
        return runHeadless(argc, argv);
    case CommandLine::Mode::Window:
        break;
    }
    return runWindows(argc, argv);
}
