// The program with windows: the main window over its services, started (loaded, one pass of
// pending events, shown) and ended by whatever ends it: the main window's unload, a termination
// signal, the end of the session. The session manager's save request writes the settings and
// ends nothing: it also comes for checkpoints and for logouts that are cancelled later. A later
// start of the program brings its window forward.
#pragma once

#include "app/VantroMain.h"

#include <QObject>

#include <functional>
#include <memory>

class ProgramLifetime;
class SingleInstance;
class TerminationSignals;

class WindowProgram : public QObject {
    Q_OBJECT
public:
    // quit must leave every running event loop, a modal box's too, and work before the main
    // loop has started; it runs once. The services must outlive this object.
    WindowProgram(const MainServices &services, std::function<void()> quit, QObject *parent = nullptr);
    ~WindowProgram() override;

    // Loads the main window, lets pending events run once and shows it. False when the program
    // was ended meanwhile (a signal while a start-up box was open): the caller must then not
    // enter the event loop, which would never end.
    [[nodiscard]] bool start();
    // SIGTERM, SIGINT, SIGHUP, and the application's Quit event (the session manager's end of
    // a logout sends one): the main window unloads (writing the settings only once they have
    // been loaded) and the program ends, also in the middle of the start.
    void end();
    // The session manager's save request: the settings are written, the program goes on.
    void commitData();
    // Later starts of the program knock here: the main window comes forward.
    void answerLaterStarts(SingleInstance &instance);

    // How long the end waits for the keyring to take the passwords of the unload; the settings
    // file holds them meanwhile, so a keyring that never answers loses nothing.
    static constexpr int PasswordsWaitMilliseconds = 10000;

    bool hasEnded() const { return m_ended; }
    VantroMain &main() const { return *m_main; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void quitOnce();
    // Runs then once the unload's keyring work is done (or has taken too long).
    void afterPasswordsSettled(const std::function<void()> &then);

    std::function<void()> m_quit;
    // First: a signal from here on ends the program through end(); before, it ends the
    // program at once, which writes nothing either.
    std::unique_ptr<TerminationSignals> m_termination;
    std::unique_ptr<VantroMain> m_main;
    std::unique_ptr<ProgramLifetime> m_lifetime;
    bool m_ended = false;
};
