// The notification-area service the tray control talks to, and the stand-in for the control's own
// window: handles, its user-data slot and the window procedure its messages pass through.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QMenu;

class TrayShell : public QObject {
    Q_OBJECT
public:
    explicit TrayShell(QObject *parent = nullptr);
    ~TrayShell() override;

    // One notify-icon record (NotifyIconData) with the add, modify or delete message. The answer
    // says whether the shell took it; the tray control ignores it.
    virtual bool notifyIcon(quint32 message, const QByteArray &record) = 0;
    // The number by which a record names a picture; 0 for a null icon. Kept until released.
    virtual quint32 iconHandle(const QIcon &icon) = 0;
    virtual void releaseIcon(quint32 handle) = 0;
    // Whether there is a notification area in which an icon can be seen and clicked.
    virtual bool isAvailable() const = 0;
    // The menu the icon of (hWnd, uID) shows on the right button, now or once it is added; nullptr
    // for none. Not owned: the menu must outlive its use or be set back to nullptr.
    virtual void setIconMenu(quint32 hWnd, quint32 uID, QMenu *menu) = 0;
    // A short message (a balloon) at the icon of (hWnd, uID), plain text; false when that icon is
    // not in the tray or the tray cannot show messages.
    virtual bool showIconMessage(quint32 hWnd, quint32 uID, const QString &title, const QString &text) = 0;

    // Numbers handed out here stand for the controls' windows; no native window is made.
    quint32 createWindow();
    void destroyWindow(quint32 hWnd);
    // The window's user-data slot: the object that owns the window. Borrowed, never released here.
    void setWindowUserData(quint32 hWnd, QObject *owner);
    QObject *windowUserData(quint32 hWnd) const;
    // A window procedure of the window's owner; it runs for every message sent to the window.
    using WindowProc = std::function<qint32(quint32 hWnd, quint32 message, qint32 wParam, qint32 lParam)>;
    // Routes the window's messages through proc; an empty proc puts back the plain handling.
    void setTrayWindowProc(quint32 hWnd, WindowProc proc);
    bool hasTrayWindowProc(quint32 hWnd) const;

    // Sends a message to a window, as the shell does for mouse activity on an icon.
    qint32 sendMessage(quint32 hWnd, quint32 message, qint32 wParam, qint32 lParam);
    // What a window does with a message that nothing else handles.
    static qint32 defaultWindowProc(quint32 hWnd, quint32 message, qint32 wParam, qint32 lParam);

private:
    struct Window {
        QPointer<QObject> userData;
        WindowProc proc;
    };
    std::map<quint32, Window> m_windows;
    quint32 m_nextWindow = 0x10010;
};
