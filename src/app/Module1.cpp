#include "app/Module1.h"

#include "accounts/PasswordCrypt.h"
#include "accounts/StoredSettings.h"
#include "app/ProgramLifetime.h"
#include "app/VantroMain.h"
#include "check/SessionLog.h"
#include "headless/HeadlessCheck.h"
#include "platform/CertificatePins.h"
#include "platform/DesCipher.h"
#include "platform/DesktopShellOpener.h"
#include "platform/IniSettingsStore.h"
#include "platform/QtMediaPlayer.h"
#include "platform/QtPrompts.h"
#include "platform/QtTrayShell.h"
#include "platform/StderrPrompts.h"
#include "platform/TcpSocketControl.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSessionManager>
#include <QSslCertificate>

#include <cstdio>

#include <variant>

using namespace Qt::StringLiterals;

namespace {

bool wantsHeadless(int argc, char **argv)
{
    // Other arguments are left to Qt (-platform, -style, ...).
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--check-once" || argument == "--help" || argument == "-h" || argument == "--version"
            || argument == "-v")
            return true;
    }
    return false;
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

    // The stored current account, read the way the window reads it; nothing is ever written.
    auto storedAccount = [] {
        IniSettingsStore store;
        DesCipher cipher;
        StderrPrompts prompts;
        PasswordCrypt crypt(cipher, prompts);
        const StoredSettings stored = StoredSettings::load(store, crypt);
        return MailCheck::Account { stored.server, stored.user, stored.pass.value_or(QByteArray()) };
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
    return HeadlessCheck::run(options, storedAccount, socket, sessionLog.get());
}

int runWindows(int argc, char **argv)
{
    QApplication app(argc, argv);
    // As early as can be: a SIGTERM from here on ends the program through the unload below.
    TerminationSignals termination;
    QCoreApplication::setOrganizationName(u"Vantro"_s);
    QCoreApplication::setApplicationName(u"Vantro"_s);
    // ProgramLifetime decides when the program ends (the main window may sit in the tray).
    QApplication::setQuitOnLastWindowClosed(false);

    TcpSocketControl socket;
    QtPrompts prompts;
    IniSettingsStore settings;
    // Pins share the settings' store: two stores of one file would overwrite each other.
    CertificatePins pins(settings);
    socket.setCertificatePins([&pins](const QString &hostPort) { return pins.pinFor(hostPort); });
    QtTrayShell trayShell;
    QtMediaPlayer player(nullptr);
    DesktopShellOpener shell;
    const std::unique_ptr<SessionLog> sessionLog = SessionLog::fromEnvironment();

    VantroMain main(MainServices {
        socket, prompts, settings, trayShell, player, player.bar(), shell, sessionLog.get(), 79, &pins });
    prompts.setParent(&main);

    ProgramLifetime lifetime([] { QCoreApplication::quit(); });
    QObject::connect(
        &main, &VantroMain::unloaded, &lifetime, &ProgramLifetime::mainUnloaded, Qt::QueuedConnection);
    // Logging out, SIGTERM and Ctrl+C go through the normal unload, so nothing typed is lost.
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &main, [&](QSessionManager &) { main.unload(); });
    QObject::connect(&termination, &TerminationSignals::received, &app, [&] {
        main.unload();
        QCoreApplication::quit();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &main, [&] { main.unload(); });

    main.load();
    QCoreApplication::processEvents();
    if (main.isUnloaded())
        return 0; // ended while starting
    main.showLoaded();
    return QApplication::exec();
}

} // namespace

int Module1::Main(int argc, char **argv)
{
    return wantsHeadless(argc, argv) ? runHeadless(argc, argv) : runWindows(argc, argv);
}
