/*
 * Calls quit exactly once, after mainUnloaded(), when no visible window with WA_QuitOnClose
 * remains. Until then, the destruction of each such window triggers a fresh look.
 */
#include "app/ProgramLifetime.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

ProgramLifetime::ProgramLifetime(std::function<void()> quit, QObject *parent)
    : QObject(parent), m_quit(std::move(quit))
{
}

void ProgramLifetime::mainUnloaded()
{
    m_mainUnloaded = true;
    endWhenNoWindowIsLeft();
}

void ProgramLifetime::endWhenNoWindowIsLeft()
{
    if (!m_mainUnloaded || m_ended)
        return;
    bool open = false;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->testAttribute(Qt::WA_QuitOnClose))
            continue;
        open = true;
        // These windows delete themselves when closed; look again once one has gone.
        connect(window, &QObject::destroyed, this, &ProgramLifetime::endWhenNoWindowIsLeft,
                Qt::ConnectionType(Qt::UniqueConnection | Qt::QueuedConnection));
    }
    if (!open) {
        m_ended = true;
        m_quit();
    }
}
