#include "finger/FingerWindows.h"

#include "finger/frmFinger.h"
#include "platform/IconResource.h"
#include "platform/WindowLook.h"

FingerWindows::FingerWindows(Prompts &prompts, quint16 fingerPort)
    : m_prompts(prompts)
    , m_fingerPort(fingerPort)
{
}

FingerWindows::~FingerWindows()
{
    delete m_window.data();
}

frmFinger &FingerWindows::showOwnedBy(QWidget *mainWindow)
{
    return show(mainWindow);
}

frmFinger &FingerWindows::showUnowned()
{
    return show(nullptr);
}

frmFinger &FingerWindows::show(QWidget *owner)
{
    // An open window keeps the owner it was made with.
    if (!m_window) {
        m_window = new frmFinger(m_prompts, m_fingerPort, owner);
        // Its own icon, the program's: owned by the main window it would show that window's mail state.
        m_window->setWindowIcon(iconResource(1));
    }
    bringToFront(*m_window);
    return *m_window;
}
