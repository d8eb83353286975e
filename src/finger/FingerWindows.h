// Keeps the one finger window of the program: made on first use, made anew after it was
// closed, shown again while it is open. Used by the main window and the header window.
#pragma once

#include <QPointer>

#include "platform/FingerComponent.h"

class Prompts;
class QWidget;
class frmFinger;

class FingerWindows {
public:
    explicit FingerWindows(Prompts &prompts, quint16 fingerPort = FingerComponent::DefaultPort);
    // Closes a finger window still open.
    ~FingerWindows();
    FingerWindows(const FingerWindows &) = delete;
    FingerWindows &operator=(const FingerWindows &) = delete;

    // The main window's finger button: the window, owned by mainWindow when it is made now.
    frmFinger &showOwnedBy(QWidget *mainWindow);
    // The header window's "Finger" button: the window, modeless and without an owner when made now.
    frmFinger &showUnowned();

    // The open window, if any.
    frmFinger *current() const { return m_window.data(); }

private:
    frmFinger &show(QWidget *owner);

    Prompts &m_prompts;
    quint16 m_fingerPort;
    QPointer<frmFinger> m_window;
};
