// The main window's controls as a test finds them: by their objectName, the window's own names.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

// Built from a shown main window whenever a test needs its controls; it holds nothing but the
// window and the pointers it looks up.
struct MainWindowControls {
    explicit MainWindowControls(const QWidget &window)
        : m_window(window)
    {
    }

private:
    // Held by reference, so the window must outlive this object and every pointer taken from it.
    const QWidget &m_window; // first: the members below are found through it

public:
    template <typename Control> Control *find(const char *name) const
    {
        // findChild searches all descendants, not only direct children, and matches the objectName
        // exactly; the Latin-1 conversion fits the plain ASCII names passed below.
        auto *control = m_window.findChild<Control *>(QString::fromLatin1(name));
        // Q_ASSERT is compiled out when QT_NO_DEBUG is defined, and then a missing or renamed
        // control comes back as a null pointer.
        Q_ASSERT(control);
        return control;
    }

    // Each lookup runs once, while this object is constructed, so a control created or renamed
    // later is not seen through it.
    QComboBox *const Cmb_Server = find<QComboBox>("Cmb_Server");
    QComboBox *const Cmb_Name = find<QComboBox>("Cmb_Name");
    QLineEdit *const Txt_Pass = find<QLineEdit>("Txt_Pass");
    QPushButton *const butn_remove = find<QPushButton>("butn_remove");
    QPushButton *const Butn_Check = find<QPushButton>("Butn_Check");
    QPushButton *const butn_disphead = find<QPushButton>("butn_disphead");
    QPushButton *const Butn_Cancel = find<QPushButton>("Butn_Cancel");
    QLineEdit *const Txt_SndFile = find<QLineEdit>("Txt_SndFile");
    QPushButton *const butn_finger = find<QPushButton>("butn_finger");
    QLineEdit *const Txt_Interval = find<QLineEdit>("Txt_Interval");
    QPushButton *const butn_hide = find<QPushButton>("butn_hide");
    QLineEdit *const Txt_LastCheck = find<QLineEdit>("Txt_LastCheck");
    QCheckBox *const chk_stmin = find<QCheckBox>("chk_stmin");
    QLineEdit *const Txt_lastStatus = find<QLineEdit>("Txt_lastStatus");
    QLineEdit *const txt_winsock = find<QLineEdit>("txt_winsock");
    QCheckBox *const chk_notify = find<QCheckBox>("chk_notify");
    QCheckBox *const chk_autostart = find<QCheckBox>("chk_autostart");
    QCheckBox *const chk_keyring = find<QCheckBox>("chk_keyring");
};
