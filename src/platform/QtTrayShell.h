// The tray shell over QSystemTrayIcon: applies notify-icon records to tray icons and sends their
// activations back to the owning window as the shell's mouse messages.
#pragma once

#include "platform/TrayShell.h"

#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include <map>
#include <utility>

class QtTrayShell final : public TrayShell {
    Q_OBJECT
public:
    explicit QtTrayShell(QObject *parent = nullptr);
    ~QtTrayShell() override;

    bool notifyIcon(quint32 message, const QByteArray &record) override;
    quint32 iconHandle(const QIcon &icon) override;
    void releaseIcon(quint32 handle) override;
    bool isAvailable() const override;
    void setIconMenu(quint32 hWnd, quint32 uID, QMenu *menu) override;
    bool showIconMessage(quint32 hWnd, quint32 uID, const QString &title, const QString &text) override;

    // The tray icon registered for a window and icon id; nullptr when there is none.
    QSystemTrayIcon *trayIcon(quint32 hWnd, quint32 uID) const;

private:
    struct Entry {
        QSystemTrayIcon *icon = nullptr; // child of the shell
        quint32 callbackMessage = 0; // 0: the window asked for no mouse messages
    };
    using Key = std::pair<quint32, quint32>;

    void activated(Key key, QSystemTrayIcon::ActivationReason reason);
    QIcon picture(quint32 handle) const;

    std::map<Key, Entry> m_entries;
    // Kept apart from the entries: a menu may be set before its icon is added.
    std::map<Key, QPointer<QMenu>> m_menus;
    std::map<quint32, QIcon> m_pictures;
    quint32 m_nextPicture = 0x20000;
};
