// The controls of the main window, placed, captioned and styled as the window has always
// looked. Behaviour is bound by VantroMain; this only builds.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class WrappingButton;

struct MainControls {
    // Builds every control on the window's surface (the window owns them).
    explicit MainControls(QWidget *window);

    QLabel *Label1;
    QComboBox *Cmb_Server;
    QLabel *Label2;
    QComboBox *Cmb_Name;
    QLabel *Label3;
    QLineEdit *Txt_Pass;
    WrappingButton *butn_remove;
    QPushButton *Butn_Check;
    QPushButton *butn_disphead;
    QPushButton *Butn_Cancel;
    QLabel *Label6;
    QPushButton *Buttn_changeSnd;
    QLineEdit *Txt_SndFile;
    QPushButton *butn_finger;
    QLabel *Label7;
    QLineEdit *Txt_Interval;
    QLabel *Label8;
    QPushButton *butn_hide;
    QPushButton *Butn_About;
    QLabel *Label4;
    QLineEdit *Txt_LastCheck;
    QCheckBox *chk_stmin;
    QLabel *Label5;
    QLineEdit *Txt_lastStatus;
    QLineEdit *txt_winsock;

    // Where the player's button bar sits (left, top, width, height in pixels).
    static QRect playerPlace();
    // The window's inner size.
    static QSize clientSize();
};
