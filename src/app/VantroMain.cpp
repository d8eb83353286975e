/*
 * Builds the main window and wires together the mail check, its presenter, the tray, the sound
 * alert, the finger windows, desktop notification, autostart and the password keeper. The
 * constructor creates these objects and connects them. load() then reads the stored settings into
 * the controls, hands the passwords to the keeper, creates the header window and starts the check
 * timer; showLoaded() either shows the window or puts it in the tray. A check asked for before the
 * keyring answers waits in m_checkAfterPasswords. unload() runs once: it stops the timer and the
 * check, writes the settings, lets the keeper store passwords and emits unloaded().
 */
#include "app/VantroMain.h"

#include "about/frmAbout.h"
#include "about/frmAboutMore.h"
#include "accounts/StoredSettings.h"
#include "app/AccountFields.h"
#include "app/CheckPresenter.h"
#include "app/NewMailNotice.h"
#include "app/PasswordKeeper.h"
#include "app/WakeCheck.h"
#include "app/WindowPlace.h"
#include "app/WrappingButton.h"
#include "check/HeaderListBinding.h"
#include "common/NumericValue.h"
#include "common/Twips.h"
#include "desktop/AutostartEntry.h"
#include "desktop/DesktopNotifier.h"
#include "desktop/WakeWatch.h"
#include "finger/AuthorFinger.h"
#include "finger/FingerWindows.h"
#include "finger/frmFinger.h"
#include "headers/Headers.h"
#include "platform/CertificatePins.h"
#include "platform/MediaPlayer.h"
#include "platform/Prompts.h"
#include "platform/ServerAddress.h"
#include "platform/SettingsStore.h"
#include "platform/TrayShell.h"
#include "tray/SoundAlert.h"
#include "tray/SoundAlertBinder.h"
#include "tray/TrayInteraction.h"
#include "tray/TrayMenu.h"
#include "tray/cSysTray.h"

#include <QCloseEvent>
#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace {

// The stored check box value: 0 unchecked, 1 checked, 2 grayed.
Qt::CheckState checkStateOf(int value)
{
    // Any value other than 1 or 2 reads as unchecked; for example, 5 gives Qt::Unchecked.
    return value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

// QLineEdit's own limit.
constexpr qsizetype MaxLineEditLength = 32767;

int valueOf(Qt::CheckState state)
{
    // The inverse of checkStateOf(), used when the settings are written.
    return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
}

} // namespace

VantroMain::VantroMain(MainServices services, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
    , m_services(services)
    , m_controls(this)
    , m_crypt(m_cipher, services.prompts)
{
    setObjectName(u"VantroMain"_s);
    setWindowTitle(u"Vantro"_s);
    setFixedSize(MainControls::clientSize());
    // The start position is given in twips and converted to pixels. load() may move the window to
    // its stored position.
    move(twipsToPixels(4665), twipsToPixels(3300));
    setWindowIcon(iconResource(1));

    // Created before bindCheck() and the password keeper, which both use it.
    m_accountFields = std::make_unique<AccountFields>(m_controls.serverBox, m_controls.userBox,
        m_controls.passwordBox, m_controls.removeButton, m_history, m_services.prompts);
    m_controls.serverBox->setEditText(StoredSettings::defaultServer());
    m_controls.userBox->setEditText(u"UserName"_s);

    // The account is read from the fields each time the check calls this callback, rather than
    // held as a copy.
    m_check = std::make_unique<MailCheck>(m_services.socket, [this] { return currentAccount(); });
    m_check->setSessionLog(m_services.sessionLog);
    bindHeaderList(*m_check, m_headerList);
    m_presenter = std::make_unique<CheckPresenter>(*m_check);

    m_tray = std::make_unique<cSysTray>(m_services.trayShell);
    m_trayInteraction
        = std::make_unique<TrayInteraction>(*this, *m_tray, [this] { return m_check->MessageCount(); });
    m_trayMenu = std::make_unique<TrayMenu>(*m_tray);

    // The player bar is optional; when it is given, it is placed at a fixed spot inside this
    // window.
    if (m_services.playerBar) {
        m_services.playerBar->setParent(this);
        m_services.playerBar->setGeometry(MainControls::playerPlace());
        m_services.playerBar->show();
    }
    m_alert = std::make_unique<SoundAlert>(m_services.player, m_services.prompts);
    m_alertBinder = std::make_unique<SoundAlertBinder>(
        *m_controls.soundFileBox, *m_controls.changeSoundButton, *m_alert, m_services.player);

    m_fingerWindows = std::make_unique<FingerWindows>(m_services.prompts, m_services.fingerPort);
    m_authorFinger = std::make_unique<AuthorFinger>(*m_fingerWindows, m_services.prompts);
    m_controls.fingerButton->setIcon(QIcon(u":/pictures/finger.svg"_s));
    m_controls.fingerButton->setIconSize(QSize(24, 24));

    // A padlock in the server field says whether the server text asks for a secure connection.
    m_securityMark = m_controls.serverBox->lineEdit()->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_securityMark->setObjectName(u"securityMark"_s);
    connect(m_controls.serverBox, &QComboBox::editTextChanged, this, &VantroMain::showSecurity);
    // Called once here so the padlock matches the default server text set above.
    showSecurity();

    bindCheck();
    bindPresenter();
    bindDesktop();
    connect(m_controls.intervalBox, &QLineEdit::textChanged, this, &VantroMain::Txt_Interval_Change);
    connect(m_controls.hideButton, &QPushButton::clicked, this, &VantroMain::butn_hide_Click);
    connect(m_controls.aboutButton, &QPushButton::clicked, this, &VantroMain::Butn_About_Click);
    connect(m_controls.viewHeadersButton, &QPushButton::clicked, this, &VantroMain::butn_disphead_Click);
    connect(m_controls.fingerButton, &QPushButton::clicked, this, &VantroMain::butn_finger_Click);
    connect(m_controls.checkButton, &QPushButton::clicked, this, &VantroMain::Butn_Check_Click);
    // The cancel button goes straight to the check, without passing through this window.
    connect(m_controls.cancelButton, &QPushButton::clicked, m_check.get(), &MailCheck::cancelClicked);

    // The timer is started only in load(), so no automatic check runs before the settings are
    // read.
    m_checkTimer.setInterval(CheckScheduler::tickMilliseconds);
    connect(&m_checkTimer, &QTimer::timeout, this, &VantroMain::Timer1_Timer);
}

VantroMain::~VantroMain()
{
    // The check, the presenter and the binders refer to controls and to each other: end them first.
    m_passwords.reset();
    m_newMailNotice.reset();
    m_wakeCheck.reset();
    m_presenter.reset();
    m_check.reset();
    m_alertBinder.reset();
    m_accountFields.reset();
    // QPointer's data() is null once the header window is gone, and deleting null does nothing, so
    // this is harmless after unload() has deleted the window.
    delete m_headers.data();
}

Headers &VantroMain::headers() const
{
    // Valid only after load() has created the header window.
    return *m_headers;
}

frmAbout *VantroMain::aboutWindow() const
{
    return m_about.data();
}

MailCheck::Account VantroMain::currentAccount() const
{
    return { m_accountFields->serverText(), m_accountFields->userText(), m_accountFields->password() };
}

void VantroMain::bindCheck()
{
    MailCheck *check = m_check.get();
    connect(check, &MailCheck::lastStatusChanged, m_controls.lastStatusBox, &QLineEdit::setText);
    connect(check, &MailCheck::serverTextChanged, m_controls.serverReplyBox, &QLineEdit::setText);
    connect(check, &MailCheck::lastCheckChanged, m_controls.lastCheckedBox, &QLineEdit::setText);
    // The history records the account first, then the keeper stores any new password; the order
    // matters because accounts() reads the history.
    connect(check, &MailCheck::accountChecked, this, [this] {
        m_accountFields->RecordAccount(m_check->RememberedCount());
        m_passwords->accountRecorded();
    });
    connect(
        m_accountFields.get(), &AccountFields::rememberedCountChosen, check, &MailCheck::setRememberedCount);
    // Removing an account may also drop its host's trusted certificate (see forgetPins()).
    connect(m_accountFields.get(), &AccountFields::accountRemoved, this, &VantroMain::forgetPins);
}

void VantroMain::bindPresenter()
{
    CheckPresenter *presenter = m_presenter.get();
    connect(presenter, &CheckPresenter::mailIconChanged, this,
        [this](MailIcon icon, const QString &tip) { m_trayInteraction->showCheckOutcome(icon, tip); });
    connect(presenter, &CheckPresenter::trayTipChanged, this,
        [this](const QString &tip) { m_trayInteraction->showTip(tip); });
    connect(presenter, &CheckPresenter::alertRequested, this, [this] { m_alert->PlayAlert(0); });
    connect(presenter, &CheckPresenter::certificateQuestion, this, &VantroMain::askToTrust);
    connect(presenter, &CheckPresenter::noticeRequested, this,
        [this](const QString &text, const std::optional<QString> &title) {
            // After unload, a notice from the check shows no box.
            if (!m_unloaded)
                m_services.prompts.message(text, title);
        });
    // The header window exists from load on; the presenter may speak before that.
    connect(presenter, &CheckPresenter::headerCaptionChanged, this, [this](const QString &text) {
        if (m_headers)
            m_headers->Capt(text);
    });
    connect(presenter, &CheckPresenter::headerLightChanged, this, [this](CheckPresenter::Light light) {
        if (!m_headers)
            return;
        switch (light) {
        case CheckPresenter::Light::Red:
            return m_headers->red();
        case CheckPresenter::Light::Green:
            return m_headers->green();
        case CheckPresenter::Light::Yellow:
            return m_headers->Yellow();
        }
    });
}

void VantroMain::bindDesktop()
{
    // Notifications: the box is a setting of its own, with or without a service to send to.
    if (m_services.notifier) {
        // The notice exists only with a notifier. Without one, the notify box is just a stored
        // setting with no effect.
        m_newMailNotice = std::make_unique<NewMailNotice>(*m_check, m_headerList, *m_services.notifier);
        // Where no notification service answers, the tray's balloon tells it, if there is a tray.
        m_services.notifier->setFallback(
            [tray = QPointer<cSysTray>(m_tray.get())](const QString &title, const QString &text) {
                // The tray is held through a QPointer, so the fallback does nothing once the tray
                // object is gone.
                if (tray && tray->shell() && tray->shell()->isAvailable())
                    tray->showMessage(title, text);
            });
        connect(m_services.notifier, &DesktopNotifier::showHeadersRequested, this, [this] {
            if (m_headers && !m_unloaded)
                butn_disphead_Click();
        });
    }
    // Checked by default, matching the notice's own default of enabled; load() replaces it with
    // the stored choice.
    m_controls.notifyBox->setChecked(true);
    connect(m_controls.notifyBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_newMailNotice)
            m_newMailNotice->setEnabled(on);
    });

    // Without an autostart service the box stays disabled, and load() leaves it in its default
    // state.
    m_controls.autostartBox->setEnabled(m_services.autostart != nullptr);
    connect(m_controls.autostartBox, &QCheckBox::clicked, this, &VantroMain::chk_autostart_Click);

    m_passwords = std::make_unique<PasswordKeeper>(m_services.keyring, *m_controls.keyringBox,
        *m_accountFields, m_history, m_services.prompts, [this] { return storeSettings(); });
    connect(m_passwords.get(), &PasswordKeeper::passwordsReady, this, [this] {
        // std::exchange clears the waiting check before it starts, so each answer to the load runs
        // it at most once.
        if (const std::optional<MailCheck::Origin> origin
            = std::exchange(m_checkAfterPasswords, std::nullopt))
            m_check->StartCheck(*origin);
    });
    connect(m_passwords.get(), &PasswordKeeper::settled, this, &VantroMain::passwordsSettled);

    // A wake starts a check through the same path as the timer, so it too waits for the keyring.
    m_wakeCheck = std::make_unique<WakeCheck>(
        *m_check, [this] { return m_scheduler.isAutomatic(); },
        [this] { startAutomaticCheck(MailCheck::Origin::Scheduled); });
    if (m_services.wake)
        connect(m_services.wake, &WakeWatch::woke, m_wakeCheck.get(), &WakeCheck::woke);

    connect(m_trayMenu.get(), &TrayMenu::checkRequested, this, &VantroMain::Butn_Check_Click);
    connect(m_trayMenu.get(), &TrayMenu::showRequested, this, &VantroMain::bringForward);
    // Quit from the tray closes the window, which runs closeEvent() and then unload().
    connect(m_trayMenu.get(), &TrayMenu::quitRequested, this, &QWidget::close);
}

void VantroMain::startAutomaticCheck(MailCheck::Origin origin)
{
    if (!m_passwords->isReading()) {
        m_check->StartCheck(origin);
        return;
    }
    // One check follows the keyring's answer; the user's kind wins, it may show a box.
    if (!m_checkAfterPasswords || origin == MailCheck::Origin::User)
        m_checkAfterPasswords = origin;
}

void VantroMain::showSecurity()
{
    // Recomputed on every edit of the server text, from ServerAddress's reading of it.
    const bool secure = ServerAddress::parse(m_controls.serverBox->currentText()).isSecure();
    m_securityMark->setIcon(QIcon(secure ? u":/pictures/lock-closed.svg"_s : u":/pictures/lock-open.svg"_s));
    m_securityMark->setToolTip(secure ? u"Secure: the connection to this server is encrypted (TLS) and its "
                                        "certificate is checked."_s
                                      : u"Not secure: your user name, password and mail cross the network in "
                                        "the clear. Use pop3s://server or pop3://server for an encrypted "
                                        "connection."_s);
}

void VantroMain::askToTrust(const TlsFailure &failure)
{
    // No question is asked after unload, or when there is no certificate store.
    if (m_unloaded || !m_services.pins)
        return;
    if (!m_services.prompts.askTrustCertificate(failure))
        return;
    // The certificate is pinned under the server's host and port, by its SHA-256.
    if (!m_services.pins->trust(failure.hostPort(), failure.sha256)) {
        m_services.prompts.message(u"The trusted certificate could not be stored: the settings file cannot be "
                                   "written."_s,
                                   std::nullopt, Prompts::Icon::Warning);
        return;
    }
    // Checked again at once, now with the certificate trusted.
    m_check->StartCheck();
}

void VantroMain::forgetPins(const QString &removedServer)
{
    if (!m_services.pins)
        return;
    // Another account on the same host still relies on its certificate.
    const QString host = ServerAddress::parse(removedServer).host;
    // Hosts are compared without regard to case, so MAIL.host and mail.host count as the same host
    // and its certificate is kept.
    for (const QString &server : m_history.servers())
        if (ServerAddress::parse(server).host.compare(host, Qt::CaseInsensitive) == 0)
            return;
    m_services.pins->forgetHost(host);
}

void VantroMain::load()
{
    // A settings file we may not read is left alone; the user is told once, here.
    if (const QString problem = m_services.settings.problem(); !problem.isEmpty()) {
        m_services.prompts.message(problem, std::nullopt, Prompts::Icon::Warning);
        if (m_unloaded)
            return; // ended while the box was open
    }
    // Steps that fail leave their control as it was; reading the store reports nothing itself.
    const StoredSettings stored = StoredSettings::load(m_services.settings, m_crypt);
    m_accountFields->setServerText(stored.server);
    m_accountFields->setUserText(stored.user);
    m_accountFields->setPassword(stored.pass);
    // The field takes three characters when typed; a longer stored interval is kept whole (up
    // to what a line edit can hold at all).
    const auto intervalLength = int(qMin<qsizetype>(stored.interval.size(), MaxLineEditLength));
    // maxLength only ever grows here. With a limit of 3, a stored text of 5 characters raises it
    // to 5, while a text of 2 characters leaves it at 3.
    m_controls.intervalBox->setMaxLength(qMax(m_controls.intervalBox->maxLength(), intervalLength));
    m_controls.intervalBox->setText(stored.interval);
    m_controls.soundFileBox->setText(stored.soundFile);
    // When the store has no value for this box, the box keeps its default state.
    if (stored.startMinimized)
        m_controls.startMinimizedBox->setCheckState(checkStateOf(*stored.startMinimized));
    m_history.restore(stored.serverList, stored.nameList, stored.passList);
    m_controls.notifyBox->setChecked(stored.notify);
    m_storedWindowPos = stored.windowPos;
    // m_storedWindowPos keeps the stored place even when it is not used, so storeSettings() can
    // write it back.
    if (stored.windowPos && WindowPlace::canPlaceWindows()
        && WindowPlace::isOnAScreen(QRect(*stored.windowPos, frameGeometry().size())))
        move(*stored.windowPos);
    if (m_services.autostart)
        m_controls.autostartBox->setChecked(m_services.autostart->isEnabled());
    // One box for every stored password the cipher refused, however many there are.
    if (!stored.decryptRefused.isEmpty())
        m_services.prompts.message(PasswordCrypt::decryptFailedText(stored.decryptRefused));
    if (m_unloaded)
        return; // ended while a box was open: nothing more starts, nothing is written
    // Only from here on do unload() and saveSettings() write the settings back.
    m_settingsLoaded = true;
    // The keyring's passwords come later; the first check waits for them.
    m_passwords->load(stored.useKeyring);

    m_trayInteraction->showLoaded();

    // Created after the passwords load and parented to this window. Header signals from the
    // presenter before this point are dropped.
    m_headers = new Headers(m_headerList, this);
    connect(m_headers, &Headers::fingerRequested, this,
        [this](int rowCount, const std::optional<QString> &chosen) {
            m_authorFinger->fingerAuthor(rowCount, chosen);
        });
    m_headers->Capt(u"No Headers Retrieved for "_s + m_controls.userBox->currentText() + u'@'
        + m_controls.serverBox->currentText());

    m_alertBinder->preparePlayer();

    // The scheduler gets its interval before the timer's first tick.
    m_scheduler.setInterval(numericValue(m_controls.intervalBox->text()));
    m_checkTimer.start();

    // The default user name "UserName" means no account has been set up, so no first check runs.
    if (m_controls.userBox->currentText() != u"UserName")
        startAutomaticCheck(MailCheck::Origin::User);
    // Read after load has set the box; showLoaded() uses it.
    m_startMinimized = m_controls.startMinimizedBox->checkState() == Qt::Checked;
}

void VantroMain::showLoaded()
{
    if (!m_startMinimized) {
        show();
        return;
    }
    // Never seen at start: only the tray icon is, unless there is no tray to come back through.
    if (m_trayInteraction->canHideToTray())
        m_tray->setInTray(true);
    else
        showMinimized();
}

void VantroMain::Txt_Interval_Change()
{
    // Every edit restarts the countdown from the full interval.
    m_scheduler.setInterval(numericValue(m_controls.intervalBox->text()));
}

void VantroMain::Timer1_Timer()
{
    // Nobody is there to answer a box at every interval: what is missing goes to the status line.
    if (m_scheduler.tick())
        startAutomaticCheck(MailCheck::Origin::Scheduled);
}

void VantroMain::Butn_Check_Click()
{
    // The presenter is told first, before the check acts on the click.
    m_presenter->checkAsked();
    m_check->checkClicked();
}

void VantroMain::butn_hide_Click()
{
    m_trayInteraction->hideWindow();
}

void VantroMain::Butn_About_Click()
{
    // One about window serves for the life of the main window; exec() runs it modally.
    if (!m_about)
        m_about = new frmAbout(m_services.shell, this);
    m_about->exec();
}

void VantroMain::butn_disphead_Click()
{
    // Also reached from a notification; that path checks m_headers first.
    m_headers->disp();
}

void VantroMain::butn_finger_Click()
{
    m_fingerWindows->showOwnedBy(this);
}

void VantroMain::chk_autostart_Click()
{
    if (!m_services.autostart)
        return;
    QString error;
    // On failure, the service's error text is shown in a warning box.
    if (!m_services.autostart->setEnabled(m_controls.autostartBox->isChecked(), &error))
        m_services.prompts.message(error, std::nullopt, Prompts::Icon::Warning);
    // Whatever happened, the box shows what the desktop will find.
    m_controls.autostartBox->setChecked(m_services.autostart->isEnabled());
}

void VantroMain::bringForward()
{
    // After unload, the window stays hidden.
    if (m_unloaded)
        return;
    m_trayInteraction->RestoreFromTray();
    raise();
    activateWindow();
}

bool VantroMain::passwordsBusy() const
{
    // False before the keeper exists and after the destructor has reset it.
    return m_passwords && m_passwords->isBusy();
}

void VantroMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The tray is told of state changes only while the window is loaded.
    if (event->type() == QEvent::WindowStateChange && !m_unloaded)
        m_trayInteraction->windowResized();
}

void VantroMain::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the default button from any field; a focused button takes it itself.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        m_controls.checkButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VantroMain::closeEvent(QCloseEvent *event)
{
    unload();
    // The close is always accepted; unload() decides what happens next.
    event->accept();
}

void VantroMain::unload()
{
    // Only the first call acts, so a tray Quit and a window close may both arrive.
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_checkTimer.stop();
    // Sends the player a close command so any alert sound stops.
    m_services.player.setCommand(u"Close"_s);
    m_check->shutDown();
    // Nothing is written when load never finished, so the stored settings are not replaced by the
    // controls' defaults.
    if (m_settingsLoaded) {
        (void)storeSettings();
        // storeSettings() has just written, in DES form, the passwords the keyring lacks. The
        // keeper now stores them and writes the settings again when it is done.
        m_passwords->unload();
    }
    // The second about window belongs to the main window, not to the first: it goes too, or
    // it would keep the program alive with no main window.
    if (m_about)
        delete m_about->moreWindow();
    // data() is null when no about window exists, so these deletes do nothing in that case.
    delete m_about.data();
    delete m_headers.data();
    // Leaving the tray and hiding means this window no longer counts as open.
    m_tray->setInTray(false);
    hide();
    // unloaded() is emitted while the keeper may still be storing; passwordsBusy() tells whether
    // it is.
    emit unloaded();
}

void VantroMain::saveSettings()
{
    // Skipped before load and after unload, for the same reasons as in unload().
    if (m_settingsLoaded && !m_unloaded)
        (void)storeSettings();
}

bool VantroMain::storeSettings()
{
    StoredSettings settings;
    settings.server = m_controls.serverBox->currentText();
    settings.user = m_controls.userBox->currentText();
    settings.pass = m_accountFields->storedPassword();
    settings.interval = m_controls.intervalBox->text();
    settings.soundFile = m_controls.soundFileBox->text();
    settings.startMinimized = valueOf(m_controls.startMinimizedBox->checkState());
    settings.serverList = m_history.servers();
    settings.nameList = m_history.userNames();
    settings.passList = m_history.passwords();
    settings.notify = m_controls.notifyBox->isChecked();
    settings.useKeyring = m_passwords->isOn();
    // Lets the save leave out the passwords the keyring already holds in exactly this form.
    settings.inKeyring = [this](const QString &server, const QString &user, const AccountPassword &password) {
        return m_passwords->holds(server, user, password);
    };
    // Where the window system reports no place, the stored one is kept.
    settings.windowPos = WindowPlace::canPlaceWindows() ? std::optional(pos()) : m_storedWindowPos;
    if (StoredSettings::save(m_services.settings, m_crypt, settings))
        return true;
    // This box appears on every failed write, including the writes the keeper asks for.
    m_services.prompts.message(u"The settings could not be saved. Your account and choices of this session "
                               "are lost unless the settings folder can be written."_s,
        std::nullopt, Prompts::Icon::Warning);
    return false;
}
