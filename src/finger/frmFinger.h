// The finger window: asks the finger service of an address's host about its user and shows
// the reply. The one-second pause before a query is a step of Timer1, not a wait.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "finger/FingerAddress.h"
#include "platform/FingerComponent.h"

class Prompts;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class ShapeLight;

class frmFinger : public QWidget {
    Q_OBJECT
public:
    // owner: the window this one belongs to, or none. The window deletes itself when closed,
    // taking its timer and its finger component (and any query in flight) with it.
    explicit frmFinger(
        Prompts &prompts, quint16 fingerPort = FingerComponent::DefaultPort, QWidget *owner = nullptr);
    ~frmFinger() override;

    // Puts the address into the address box, shows the window and presses "Finger User".
    void DoFinger(const QString &address);

    // The event handlers, public so tests can drive them without real waiting.
    // A press while an earlier press still waits for its pause replaces it: the later address is
    // the one queried and the pause starts again (an invalid later address drops the query).
    void butn_Finger_Click();
    void Timer1_Timer();
    void Finger_QueryDone(int status);

    // txt_resp as the window holds it, lines ended by CR LF; the box shows each line up to a bound.
    QString responseText() const { return m_resp; }
    bool WaitOver() const { return m_waitOver; }
    FingerComponent &finger() { return *m_finger; }
    QTimer &timer() { return *m_pauseTimer; }

    // Reply text made safe to show: control characters other than tab become U+FFFD.
    static QString displayable(const QString &replyLine);

private:
    void ShowIdleLights();
    void ShowBusyLights();
    std::optional<FingerTarget> SplitFingerAddress();
    void endPress();
    void setResponse(const QString &text);

    Prompts &m_prompts;
    QLabel *m_emailLabel;
    QLineEdit *m_email;
    QPushButton *m_fingerButton;
    ShapeLight *m_upperLight;
    ShapeLight *m_lowerLight;
    QPlainTextEdit *m_respBox;
    QTimer *m_pauseTimer;
    FingerComponent *m_finger;
    QString m_resp;
    bool m_waitOver = false;
    bool m_pressWaiting = false; // a press sits in its one-second pause
};
