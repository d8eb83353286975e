#include "tray/cSysTray.h"

#include "platform/IconResource.h"
#include "platform/TrayShell.h"
#include "tray/NotifyIconData.h"
#include "tray/TrayMouseEvent.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {
const QString keyInTray = u"InTray"_s;
const QString keyTrayIcon = u"TrayIcon"_s;
const QString keyTrayTip = u"TrayTip"_s;
const QString keyOleDropMode = u"OLEDropMode"_s;
} // namespace

cSysTray::cSysTray(TrayShell &shell, QWidget *parent)
    : QWidget(parent)
    , m_shell(&shell)
    , m_hWnd(shell.createWindow())
{
    setFixedSize(SizePixels, SizePixels);
}

cSysTray::~cSysTray()
{
    // The icon leaves the tray with the control; the host is not told any more.
    if (m_inTray && m_iconAdded) {
        DeleteIcon();
        if (m_shell)
            m_shell->setTrayWindowProc(m_hWnd, false);
    }
    if (m_shell) {
        if (m_iconHandle != 0)
            m_shell->releaseIcon(m_iconHandle);
        m_shell->destroyWindow(m_hWnd);
    }
}

TrayShell *cSysTray::shell() const
{
    return m_shell.data();
}

QString cSysTray::defaultTip()
{
    return u"Vantro"_s;
}

QIcon cSysTray::defaultImage()
{
    return iconResource(1);
}

void cSysTray::setTrayIcon(const QIcon &icon, PictureType type)
{
    if (icon.isNull() || type != PictureType::Icon)
        return;
    const quint32 previous = m_iconHandle;
    m_iconHandle = m_shell ? m_shell->iconHandle(icon) : 0;
    m_trayIcon = icon;
    if (m_iconAdded)
        notify(NotifyIconData::NimModify, NotifyIconData::NifIcon);
    if (previous != 0 && m_shell)
        m_shell->releaseIcon(previous);
    update();
    emit propertyChanged(keyTrayIcon);
}

void cSysTray::setTrayTip(const QString &tip)
{
    m_trayTip = tip;
    // An empty tip is sent too: it clears the one the shell shows.
    if (m_iconAdded)
        notify(NotifyIconData::NimModify, NotifyIconData::NifTip);
    emit propertyChanged(keyTrayTip);
}

void cSysTray::setInTray(bool show)
{
    if (show == m_inTray)
        return;
    if (show) {
        if (m_shell) {
            m_shell->setTrayWindowProc(m_hWnd, true);
            m_shell->setWindowUserData(m_hWnd, this);
        }
        AddIcon();
        m_iconAdded = true;
    } else if (m_iconAdded) {
        DeleteIcon();
        if (m_shell)
            m_shell->setTrayWindowProc(m_hWnd, false);
        m_iconAdded = false;
    }
    m_inTray = show;
    emit propertyChanged(keyInTray);
}

void cSysTray::setOLEDropMode(qint16 mode)
{
    m_oleDropMode = mode;
    emit propertyChanged(keyOleDropMode);
}

void cSysTray::AddIcon()
{
    quint32 flags = NotifyIconData::NifMessage;
    if (!m_trayIcon.isNull())
        flags |= NotifyIconData::NifIcon;
    if (!m_trayTip.isEmpty())
        flags |= NotifyIconData::NifTip;
    notify(NotifyIconData::NimAdd, flags);
}

void cSysTray::DeleteIcon()
{
    notify(NotifyIconData::NimDelete, 0);
}

// Every record carries its size, the window and the icon id; the other fields only when flagged.
void cSysTray::notify(quint32 message, quint32 flags)
{
    if (!m_shell)
        return;
    NotifyIconData record;
    record.cbSize = NotifyIconData::RecordSize;
    record.hWnd = m_hWnd;
    record.uID = m_iconId;
    record.uFlags = flags;
    if (flags & NotifyIconData::NifMessage)
        record.uCallbackMessage = NotifyIconData::CallbackMessage;
    if (flags & NotifyIconData::NifIcon)
        record.hIcon = m_iconHandle;
    if (flags & NotifyIconData::NifTip)
        record.setTip(m_trayTip);
    m_shell->notifyIcon(message, record.toBytes());
}

void cSysTray::InitProperties()
{
    setInTray(false);
    setTrayTip(defaultTip());
    setTrayIcon(defaultImage());
}

void cSysTray::ReadProperties(const QVariantMap &bag)
{
    setInTray(bag.value(keyInTray, false).toBool());

    if (!bag.contains(keyTrayIcon)) {
        setTrayIcon(defaultImage());
    } else {
        // Only an icon is taken; a stored bitmap is ignored like any other non-icon picture.
        const QVariant picture = bag.value(keyTrayIcon);
        if (picture.metaType() == QMetaType::fromType<QIcon>())
            setTrayIcon(picture.value<QIcon>(), PictureType::Icon);
    }

    setTrayTip(bag.value(keyTrayTip, defaultTip()).toString());
    // A saved drop mode is not restored: it is written for the host's sake only.
}

void cSysTray::WriteProperties(QVariantMap &bag) const
{
    bag.insert(keyInTray, m_inTray);
    bag.insert(keyTrayIcon, QVariant::fromValue(m_trayIcon));
    bag.insert(keyTrayTip, m_trayTip);
    if (m_oleDropMode != 0)
        bag.insert(keyOleDropMode, m_oleDropMode);
}

void cSysTray::TrayMessage(qint32 lParam, qint32 wParam)
{
    const TrayMouseEvent event = TrayMouseEvent::fromMessage(lParam);
    switch (event.kind) {
    case TrayMouseEvent::Move:
        emit MouseMove(wParam);
        break;
    case TrayMouseEvent::Down:
        emit MouseDown(event.button, wParam);
        break;
    case TrayMouseEvent::Up:
        emit MouseUp(event.button, wParam);
        break;
    case TrayMouseEvent::DblClick:
        emit MouseDblClick(event.button, wParam);
        break;
    case TrayMouseEvent::None:
        break;
    }
}

void cSysTray::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_trayIcon.isNull())
        m_trayIcon.paint(&painter, QRect(1, 1, width() - 2, height() - 2));
    // A raised outer edge in the soft style: light above and left, dark shadow below and right.
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 0, right - 1, 0);
    painter.drawLine(0, 0, 0, bottom - 1);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, 0, right, bottom);
}

void cSysTray::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (width() != SizePixels || height() != SizePixels)
        resize(SizePixels, SizePixels);
}
