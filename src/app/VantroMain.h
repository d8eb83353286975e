// The main window: account fields, check and cancel, status lines, the alert choice, the
// interval and the start-minimised choice. It owns the check and the header list, binds them,
// the presenter, the account history, the tray control and the player to its controls; the
// rules live in those classes.
#pragma once

#include "accounts/AccountHistory.h"
#include "accounts/PasswordCrypt.h"
#include "app/CheckScheduler.h"
#include "app/MainControls.h"
#include "check/MailCheck.h"
#include "headers/HeaderList.h"
#include "platform/DesCipher.h"

#include <QAction>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class AccountFields;
class AuthorFinger;
class AutostartEntry;
class CertificatePins;
class CheckPresenter;
class DesktopNotifier;
class FingerWindows;
class Headers;
class KeyringPasswords;
class MediaPlayer;
class NewMailNotice;
class PasswordKeeper;
class Prompts;
class SessionLog;
class SettingsStore;
class ShellOpener;
class SocketControl;
class SoundAlert;
class SoundAlertBinder;
class TrayInteraction;
class TrayMenu;
class TrayShell;
class WakeCheck;
class WakeWatch;
class cSysTray;
class frmAbout;

// What the window talks to outside itself; tests put doubles in their place.
struct MainServices {
    SocketControl &socket; // Winsock1
    Prompts &prompts;
    SettingsStore &settings;
    TrayShell &trayShell;
    MediaPlayer &player; // MMControl1
    QWidget *playerBar = nullptr; // its button bar, placed on the window when given
    ShellOpener &shell;
    SessionLog *sessionLog = nullptr;
    quint16 fingerPort = 79;
    // Certificates the user trusted; without them an untrusted certificate is only reported.
    CertificatePins *pins = nullptr;
    // The desktop's services; each may be missing (then its part does nothing, its box is off).
    DesktopNotifier *notifier = nullptr; // notifications on new mail
    KeyringPasswords *keyring = nullptr; // "Keep passwords in the desktop keyring"
    AutostartEntry *autostart = nullptr; // "Start with the desktop"
    WakeWatch *wake = nullptr; // resume and network back: check soon
};

class VantroMain : public QWidget {
    Q_OBJECT
public:
    explicit VantroMain(MainServices services, QWidget *parent = nullptr);
    ~VantroMain() override;

    // The load handler: settings, history, icons, player, and the first check when an account
    // is remembered. Call once, before the window is first shown.
    void load();
    // Shows the window after load, or keeps it in the tray when start-minimised is set.
    void showLoaded();
    // The unload handler: the player closes, the check shuts down, settings are written, the other
    // windows of the main window go. Runs once, on close or at the end of the session. An unload
    // before load has put the stored settings in place writes nothing: the controls would
    // only hold their starting values.
    void unload();
    bool isUnloaded() const { return m_unloaded; }
    // Writes the settings as the unload would, and goes on (the session manager's save
    // request). Nothing is written before load has finished or after the unload.
    void saveSettings();
    // A later start of the program asked for this one: the window comes back and to the front.
    void bringForward();
    // The unload's keyring work is still on its way; passwordsSettled() follows.
    bool passwordsBusy() const;

    // Handlers, reachable by tests.
    void Timer1_Timer();
    void Txt_Interval_Change();
    void Butn_Check_Click();
    void butn_hide_Click();
    void Butn_About_Click();
    void butn_disphead_Click();
    void butn_finger_Click();
    // Our own: the check box "Start with the desktop" was clicked.
    void chk_autostart_Click();

    MailCheck &check() const { return *m_check; }
    const HeaderList &headerList() const { return m_headerList; }
    Headers &headers() const;
    AccountHistory &history() { return m_history; }
    cSysTray &tray() const { return *m_tray; }
    TrayInteraction &trayInteraction() const { return *m_trayInteraction; }
    const CheckScheduler &scheduler() const { return m_scheduler; }
    FingerWindows &fingerWindows() const { return *m_fingerWindows; }
    frmAbout *aboutWindow() const;
    TrayMenu &trayMenu() const { return *m_trayMenu; }
    WakeCheck &wakeCheck() const { return *m_wakeCheck; }
    PasswordKeeper &passwords() const { return *m_passwords; }

signals:
    // The unload handler has run: the program ends once no other window is open.
    void unloaded();
    void passwordsSettled();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void bindCheck();
    void bindPresenter();
    void showSecurity();
    void askToTrust(const TlsFailure &failure);
    void forgetPins(const QString &removedServer);
    void bindDesktop();
    // Checks that come by themselves (at load, by the interval, after a wake) wait for the
    // keyring's passwords.
    void startAutomaticCheck(MailCheck::Origin origin);
    [[nodiscard]] bool storeSettings();
    MailCheck::Account currentAccount() const;

    MainServices m_services;
    MainControls m_controls;
    DesCipher m_cipher; // EsDES
    PasswordCrypt m_crypt;
    AccountHistory m_history;
    std::unique_ptr<AccountFields> m_accountFields;
    HeaderList m_headerList;
    std::unique_ptr<MailCheck> m_check;
    std::unique_ptr<CheckPresenter> m_presenter;
    CheckScheduler m_scheduler;
    QTimer m_checkTimer; // Timer1
    std::unique_ptr<cSysTray> m_tray;
    std::unique_ptr<TrayInteraction> m_trayInteraction;
    std::unique_ptr<TrayMenu> m_trayMenu; // after m_tray: it goes first
    std::unique_ptr<NewMailNotice> m_newMailNotice; // only with a notifier
    std::unique_ptr<PasswordKeeper> m_passwords;
    std::unique_ptr<WakeCheck> m_wakeCheck;
    std::optional<MailCheck::Origin> m_checkAfterPasswords;
    std::optional<QPoint> m_storedWindowPos;
    std::unique_ptr<SoundAlert> m_alert;
    std::unique_ptr<SoundAlertBinder> m_alertBinder;
    QPointer<Headers> m_headers;
    std::unique_ptr<FingerWindows> m_fingerWindows;
    std::unique_ptr<AuthorFinger> m_authorFinger;
    QPointer<frmAbout> m_about;
    QAction *m_securityMark = nullptr; // the padlock in the server field
    bool m_startMinimized = false;
    bool m_settingsLoaded = false;
    bool m_unloaded = false;
};
