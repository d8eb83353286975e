#include "app/WindowProgram.h"

#include "app/ProgramLifetime.h"
#include "desktop/SingleInstance.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

WindowProgram::WindowProgram(const MainServices &services, std::function<void()> quit, QObject *parent)
    : QObject(parent)
    , m_quit(std::move(quit))
    , m_termination(std::make_unique<TerminationSignals>())
    , m_main(std::make_unique<VantroMain>(services))
    , m_lifetime(std::make_unique<ProgramLifetime>([this] { quitOnce(); }))
{
    connect(m_termination.get(), &TerminationSignals::received, this, &WindowProgram::end);
    // The main window may sit in the tray: the lifetime rule, not Qt's, decides when to end.
    connect(
        m_main.get(), &VantroMain::unloaded, this,
        [this] { afterPasswordsSettled([this] { m_lifetime->mainUnloaded(); }); }, Qt::QueuedConnection);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { commitData(); });
        // Any other way out of the event loop still goes through the unload.
        connect(gui, &QCoreApplication::aboutToQuit, this, [this] { m_main->unload(); });
        // Qt's own handling of a Quit event that comes before the event loop runs would close
        // a start-up box and leave the program running; end() ends it in every case.
        gui->installEventFilter(this);
    }
}

bool WindowProgram::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        end();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

WindowProgram::~WindowProgram() = default;

bool WindowProgram::start()
{
    m_main->load();
    if (!m_ended && !m_main->isUnloaded())
        QCoreApplication::processEvents();
    if (m_ended || m_main->isUnloaded()) {
        // Ended while starting: whatever ended it has unloaded the window; make sure it ends.
        end();
        return false;
    }
    m_main->showLoaded();
    return true;
}

void WindowProgram::end()
{
    m_main->unload();
    afterPasswordsSettled([this] { quitOnce(); });
}

void WindowProgram::answerLaterStarts(SingleInstance &instance)
{
    connect(&instance, &SingleInstance::activationRequested, m_main.get(), &VantroMain::bringForward);
}

void WindowProgram::afterPasswordsSettled(const std::function<void()> &then)
{
    if (!m_main->passwordsBusy()) {
        then();
        return;
    }
    auto done = std::make_shared<bool>(false);
    auto once = [done, then] {
        if (!std::exchange(*done, true))
            then();
    };
    connect(m_main.get(), &VantroMain::passwordsSettled, this, once, Qt::SingleShotConnection);
    QTimer::singleShot(PasswordsWaitMilliseconds, this, once);
}

void WindowProgram::commitData()
{
    m_main->saveSettings();
}

void WindowProgram::quitOnce()
{
    if (m_ended)
        return;
    m_ended = true;
    m_quit();
}
