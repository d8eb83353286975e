// A main window over doubles: a steerable socket, answered prompts, a recording tray shell and
// player, and a real settings file in a temporary folder.
#pragma once

#include "accounts/PasswordCrypt.h"
#include "app/MainWindowControls.h"
#include "app/VantroMain.h"
#include "platform/DesCipher.h"
#include "platform/IniSettingsStore.h"
#include "platform/ShellOpener.h"
#include "support/FakeSocketControl.h"
#include "support/RecordingPrompts.h"
#include "tray/RecordingMediaPlayer.h"
#include "tray/RecordingTrayShell.h"

#include <QTemporaryDir>

#include <memory>

class RecordingShellOpener final : public ShellOpener {
public:
    QStringList targets;

protected:
    void openUrl(QObject *, const QUrl &url) override { targets.append(url.toString()); }
};

struct MainWindowRig {
    QTemporaryDir dir;
    QString iniPath = dir.filePath(QStringLiteral("Vantro/Vantro.ini"));
    FakeSocketControl socket;
    RecordingPrompts prompts;
    RecordingTrayShell trayShell;
    RecordingMediaPlayer player;
    RecordingShellOpener shell;
    std::unique_ptr<IniSettingsStore> settings;
    // The desktop's services a test gives the window; none by default.
    DesktopNotifier *notifier = nullptr;
    KeyringPasswords *keyring = nullptr;
    AutostartEntry *autostart = nullptr;
    WakeWatch *wake = nullptr;
    std::unique_ptr<VantroMain> main;

    // Writes values into the settings file before the window reads it.
    void store(const QList<std::pair<QString, QString>> &values) { storeInto(iniPath, values); }
    static void storeInto(const QString &path, const QList<std::pair<QString, QString>> &values)
    {
        IniSettingsStore writer(path, QStringLiteral("Vantro"));
        for (const auto &[key, value] : values)
            writer.write(QStringLiteral("Vantro"), QStringLiteral("Startup"), key, value);
        [[maybe_unused]] const bool ok = writer.sync();
    }
    // The stored form of a password under the default key text.
    static QString storedPassword(const QByteArray &password)
    {
        DesCipher cipher;
        RecordingPrompts quiet;
        PasswordCrypt crypt(cipher, quiet);
        crypt.setKeyText(PasswordCrypt::defaultPassKeyText());
        return crypt.EncryptPass(password);
    }
    QString read(const QString &key) const
    {
        IniSettingsStore reader(iniPath, QStringLiteral("Vantro"));
        return reader.read(
            QStringLiteral("Vantro"), QStringLiteral("Startup"), key, QStringLiteral("<missing>"));
    }

    // The doubles and a settings store freshly read from the file.
    MainServices services()
    {
        settings = std::make_unique<IniSettingsStore>(iniPath, QStringLiteral("Vantro"));
        MainServices services { socket, prompts, *settings, trayShell, player, nullptr, shell };
        services.notifier = notifier;
        services.keyring = keyring;
        services.autostart = autostart;
        services.wake = wake;
        return services;
    }
    QByteArray fileBytes() const
    {
        QFile file(iniPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    VantroMain &open()
    {
        main = std::make_unique<VantroMain>(services());
        main->load();
        return *main;
    }
    MainWindowControls ui() const { return MainWindowControls(*main); }
};
