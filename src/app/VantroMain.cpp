#include "app/VantroMain.h"

#include "about/frmAbout.h"
#include "about/frmAboutMore.h"
#include "app/AccountFields.h"
#include "app/StoredSettings.h"
#include "app/WrappingButton.h"
#include "common/NumericValue.h"
#include "common/Twips.h"
#include "finger/AuthorFinger.h"
#include "finger/FingerWindows.h"
#include "finger/frmFinger.h"
#include "headers/Headers.h"
#include "headers/frmMailView.h"
#include "platform/IconResource.h"
#include "platform/MediaPlayer.h"
#include "platform/Prompts.h"
#include "platform/SocketControl.h"
#include "tray/SoundAlert.h"
#include "tray/SoundAlertBinder.h"
#include "tray/TrayInteraction.h"
#include "tray/cSysTray.h"

#include <QCloseEvent>
#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace {

// The stored check box value: 0 unchecked, 1 checked, 2 grayed.
Qt::CheckState checkStateOf(int value)
{
    return value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

int valueOf(Qt::CheckState state)
{
    return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
}

} // namespace

VantroMain::VantroMain(MainServices services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      m_services(services), m_ui(this), m_crypt(m_EsDES, services.prompts)
{
    setObjectName(u"VantroMain"_s);
    setWindowTitle(u"Vantro"_s);
    setFixedSize(MainControls::clientSize());
    move(twipsToPixels(4665), twipsToPixels(3300));
    setWindowIcon(iconResource(1));

    m_accountFields = std::make_unique<AccountFields>(m_ui.Cmb_Server, m_ui.Cmb_Name, m_ui.Txt_Pass,
                                                      m_ui.butn_remove, m_history, m_services.prompts);
    m_ui.Cmb_Server->setEditText(StoredSettings::defaultServer());
    m_ui.Cmb_Name->setEditText(u"UserName"_s);

    m_check = std::make_unique<MailCheck>(m_services.socket, m_services.prompts, [this] { return currentAccount(); });
    m_check->setSessionLog(m_services.sessionLog);
    bindCheck();

    m_tray = new cSysTray(m_services.trayShell, this);
    m_tray->hide();
    m_trayInteraction = std::make_unique<TrayInteraction>(*this, *m_tray, [this] {
        return qint16(qBound(-32768, m_check->MessageCount(), 32767));
    });

    if (m_services.playerBar) {
        m_services.playerBar->setParent(this);
        m_services.playerBar->setGeometry(MainControls::playerPlace());
        m_services.playerBar->show();
    }
    m_alert = std::make_unique<SoundAlert>(m_services.player, m_services.prompts);
    m_alertBinder = std::make_unique<SoundAlertBinder>(*m_ui.Txt_SndFile, *m_ui.Buttn_changeSnd, *m_alert,
                                                       m_services.player);

    m_fingerWindows = std::make_unique<FingerWindows>(m_services.prompts, m_services.fingerPort);
    m_authorFinger = std::make_unique<AuthorFinger>(*m_fingerWindows, m_services.prompts);
    m_ui.butn_finger->setIcon(QIcon(u":/pictures/finger.svg"_s));
    m_ui.butn_finger->setIconSize(QSize(24, 24));

    connect(m_ui.Txt_Interval, &QLineEdit::textChanged, this, &VantroMain::Txt_Interval_Change);
    connect(m_ui.butn_hide, &QPushButton::clicked, this, &VantroMain::butn_hide_Click);
    connect(m_ui.Butn_About, &QPushButton::clicked, this, &VantroMain::Butn_About_Click);
    connect(m_ui.butn_disphead, &QPushButton::clicked, this, &VantroMain::butn_disphead_Click);
    connect(m_ui.butn_finger, &QPushButton::clicked, this, &VantroMain::butn_finger_Click);
    connect(m_ui.Butn_Check, &QPushButton::clicked, m_check.get(), &MailCheck::checkClicked);
    connect(m_ui.Butn_Cancel, &QPushButton::clicked, m_check.get(), &MailCheck::cancelClicked);

    m_timer1.setInterval(CheckScheduler::tickMilliseconds);
    connect(&m_timer1, &QTimer::timeout, this, &VantroMain::Timer1_Timer);
}

VantroMain::~VantroMain()
{
    // The check and the binders refer to controls and to each other: end them first.
    m_check.reset();
    m_alertBinder.reset();
    m_accountFields.reset();
    delete m_headers.data();
}

Headers &VantroMain::headers() const
{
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
    connect(check, &MailCheck::lastStatusChanged, m_ui.Txt_lastStatus, &QLineEdit::setText);
    connect(check, &MailCheck::serverTextChanged, m_ui.txt_winsock, &QLineEdit::setText);
    connect(check, &MailCheck::lastCheckChanged, m_ui.Txt_LastCheck, &QLineEdit::setText);
    connect(check, &MailCheck::windowIconChanged, this, [this](int icon) { m_pendingIcon = icon; });
    connect(check, &MailCheck::trayRefreshed, this,
            [this](const QString &tip) { m_trayInteraction->showCheckOutcome(m_pendingIcon, tip); });
    connect(check, &MailCheck::trayTipChanged, this, [this](const QString &tip) { m_trayInteraction->showTip(tip); });
    connect(check, &MailCheck::alertRequested, this, [this] { m_alert->PlayAlert(0); });
    connect(check, &MailCheck::accountChecked, this,
            [this] { m_accountFields->RecordAccount(m_check->RememberedCount()); });
    connect(m_accountFields.get(), &AccountFields::rememberedCountChosen, check, &MailCheck::setRememberedCount);
}

void VantroMain::load()
{
    // Steps that fail leave their control as it was; reading the store reports nothing itself.
    const StoredSettings stored = StoredSettings::load(m_services.settings, m_crypt);
    m_accountFields->setServerText(stored.server);
    m_accountFields->setUserText(stored.user);
    if (stored.pass)
        m_accountFields->setPassword(*stored.pass);
    m_ui.Txt_Interval->setText(stored.interval);
    m_ui.Txt_SndFile->setText(stored.soundFile);
    if (stored.startMinimized)
        m_ui.chk_stmin->setCheckState(checkStateOf(*stored.startMinimized));
    m_history.restore(stored.serverList, stored.nameList, stored.passList);

    m_trayInteraction->showLoaded();

    m_headers = new Headers(this);
    connect(m_headers, &Headers::fingerRequested, this,
            [this](int rowCount, const std::optional<QString> &chosen) { m_authorFinger->fingerAuthor(rowCount, chosen); });
    MailCheck *check = m_check.get();
    connect(check, &MailCheck::headerCaption, m_headers, &Headers::Capt);
    connect(check, &MailCheck::headersCleared, m_headers, &Headers::clear);
    connect(check, &MailCheck::headersRed, m_headers, &Headers::red);
    connect(check, &MailCheck::headerAdded, m_headers, &Headers::add);
    connect(check, &MailCheck::headersGreen, m_headers, &Headers::green);
    connect(check, &MailCheck::headersYellow, m_headers, &Headers::Yellow);
    m_headers->Capt(u"No Headers Retrieved for "_s + m_ui.Cmb_Name->currentText() + u'@'
                    + m_ui.Cmb_Server->currentText());

    m_alertBinder->preparePlayer();

    m_scheduler.setInterval(numericValue(m_ui.Txt_Interval->text()));
    m_timer1.start();

    if (m_ui.Cmb_Name->currentText() != u"UserName")
        m_check->StartCheck();
    m_startMinimized = m_ui.chk_stmin->checkState() == Qt::Checked;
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
    m_scheduler.setInterval(numericValue(m_ui.Txt_Interval->text()));
}

void VantroMain::Timer1_Timer()
{
    if (m_scheduler.tick())
        m_check->StartCheck();
}

void VantroMain::butn_hide_Click()
{
    m_trayInteraction->hideWindow();
}

void VantroMain::Butn_About_Click()
{
    if (!m_about)
        m_about = new frmAbout(m_services.shell, this);
    m_about->exec();
}

void VantroMain::butn_disphead_Click()
{
    m_headers->disp();
}

void VantroMain::butn_finger_Click()
{
    m_fingerWindows->showOwnedBy(this);
}

void VantroMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !m_unloaded)
        m_trayInteraction->windowResized();
}

void VantroMain::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the default button from any field; a focused button takes it itself.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        m_ui.Butn_Check->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VantroMain::closeEvent(QCloseEvent *event)
{
    unload();
    event->accept();
}

void VantroMain::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_timer1.stop();
    m_services.player.setCommand(u"Close"_s);
    m_services.socket.Close();
    storeSettings();
    delete m_about.data();
    delete m_headers.data();
    m_tray->setInTray(false);
    hide();
    emit unloaded();
}

void VantroMain::storeSettings()
{
    StoredSettings settings;
    settings.server = m_ui.Cmb_Server->currentText();
    settings.user = m_ui.Cmb_Name->currentText();
    settings.pass = m_accountFields->password();
    settings.interval = m_ui.Txt_Interval->text();
    settings.soundFile = m_ui.Txt_SndFile->text();
    settings.startMinimized = valueOf(m_ui.chk_stmin->checkState());
    settings.serverList = m_history.servers();
    settings.nameList = m_history.userNames();
    settings.passList = m_history.passwords();
    if (!StoredSettings::save(m_services.settings, m_crypt, settings))
        m_services.prompts.message(u"The settings could not be saved. Your account and choices of this session "
                                   "are lost unless the settings folder can be written."_s,
                                   std::nullopt, Prompts::Icon::Warning);
}
