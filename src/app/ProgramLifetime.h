// When the program ends: once the main window has unloaded and no other window that keeps a
// program alive (a preview or finger window) is still open. Qt's own rule would end it while
// the main window merely sits hidden in the tray, so that rule is off and this one decides.
#pragma once

#include <QObject>

#include <functional>

class ProgramLifetime : public QObject {
    Q_OBJECT
public:
    explicit ProgramLifetime(std::function<void()> quit, QObject *parent = nullptr);

    // The main window has unloaded: end now, or when the last open window closes.
    void mainUnloaded();

private:
    void endWhenNoWindowIsLeft();

    std::function<void()> m_quit;
    bool m_mainUnloaded = false;
    bool m_ended = false;
};
