// The tray icon control: puts one icon with a tip into the notification area through a tray shell
// and turns the shell's mouse messages for it into the control's mouse events.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

class QMenu;
class TrayShell;

// Nothing of the control is ever seen but its icon in the notification area, so it is no widget.
class cSysTray : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool InTray READ InTray WRITE setInTray)
    Q_PROPERTY(QString TrayTip READ TrayTip WRITE setTrayTip)
    Q_PROPERTY(QIcon TrayIcon READ TrayIcon WRITE setTrayIcon)

public:
    // Kinds of picture; only an icon can go into the tray.
    enum class PictureType { None = 0, Bitmap = 1, Metafile = 2, Icon = 3 };

    // The shell must outlive the control's use of it; when it goes first, the control goes quiet.
    explicit cSysTray(TrayShell &shell, QObject *parent = nullptr);
    ~cSysTray() override;

    QIcon TrayIcon() const { return m_trayIcon; }
    // A null icon or a picture of another kind is ignored: nothing changes.
    void setTrayIcon(const QIcon &icon, PictureType type = PictureType::Icon);
    QString TrayTip() const { return m_trayTip; }
    void setTrayTip(const QString &tip);
    bool InTray() const { return m_inTray; }
    void setInTray(bool show);

    // Beyond the control's own interface, for a desktop of today: the menu of the icon's right
    // button (not owned; nullptr for none), and a short plain-text message at the icon, shown only
    // while the icon is in the tray (false otherwise, or where the tray shows no messages).
    void setContextMenu(QMenu *menu);
    bool showMessage(const QString &title, const QString &text);

    // The shell's callback for the icon: lParam is the mouse message, wParam the icon id.
    void TrayMessage(qint32 lParam, qint32 wParam);

    quint32 hWnd() const { return m_hWnd; }
    bool IconAdded() const { return m_iconAdded; }
    TrayShell *shell() const;

signals:
    void MouseMove(qint32 Id);
    void MouseDown(qint16 Button, qint32 Id);
    void MouseUp(qint16 Button, qint32 Id);
    void MouseDblClick(qint16 Button, qint32 Id);

private:
    void AddIcon();
    void DeleteIcon();
    void notify(quint32 message, quint32 flags);

    QPointer<TrayShell> m_shell;
    quint32 m_hWnd = 0;
    static constexpr quint32 IconId = 0; // the control's one icon
    bool m_inTray = false;
    bool m_iconAdded = false;
    QString m_trayTip;
    QIcon m_trayIcon;
    quint32 m_iconHandle = 0;
};
