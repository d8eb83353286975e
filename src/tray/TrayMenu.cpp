/*
 * Builds a fixed menu of three actions that emit this object's own signals, and lends it to the
 * tray control for this object's lifetime. The destructor takes the menu back, because the control
 * keeps only a pointer to it.
 */
#include "tray/TrayMenu.h"

#include "tray/cSysTray.h"

#include <QAction>

using namespace Qt::StringLiterals;

TrayMenu::TrayMenu(cSysTray &tray, QObject *parent)
    : QObject(parent)
    , m_tray(tray)
{
    m_menu.setObjectName(u"trayMenu"_s);
    m_check = m_menu.addAction(u"Check Mail Now!"_s, this, &TrayMenu::checkRequested);
    m_check->setObjectName(u"trayCheck"_s);
    m_show = m_menu.addAction(u"Show"_s, this, &TrayMenu::showRequested);
    m_show->setObjectName(u"trayShow"_s);
    m_menu.addSeparator();
    m_quit = m_menu.addAction(u"Quit"_s, this, &TrayMenu::quitRequested);
    m_quit->setObjectName(u"trayQuit"_s);
    m_tray.setContextMenu(&m_menu);
}

TrayMenu::~TrayMenu()
{
    m_tray.setContextMenu(nullptr);
}
