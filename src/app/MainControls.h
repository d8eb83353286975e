// The controls of the main window, placed, captioned and styled as the window has always
// looked. Behaviour is bound by VantroMain; this only builds. Each control carries the window's
// own name for it as its objectName (docs/controls.md maps one to the other).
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

    QLabel *serverLabel;
    QComboBox *serverBox;
    QLabel *userLabel;
    QComboBox *userBox;
    QLabel *passwordLabel;
    QLineEdit *passwordBox;
    WrappingButton *removeButton;
    QPushButton *checkButton;
    QPushButton *viewHeadersButton;
    QPushButton *cancelButton;
    QLabel *alertLabel;
    QPushButton *changeSoundButton;
    QLineEdit *soundFileBox;
    QPushButton *fingerButton;
    QLabel *intervalLabel;
    QLineEdit *intervalBox;
    QLabel *minutesLabel;
    QPushButton *hideButton;
    QPushButton *aboutButton;
    QLabel *lastCheckedLabel;
    QLineEdit *lastCheckedBox;
    QCheckBox *startMinimizedBox;
    QLabel *lastStatusLabel;
    QLineEdit *lastStatusBox;
    QLineEdit *serverReplyBox;
    // Choices of our own for the desktop of today, in a band below the window's original area.
    QCheckBox *notifyBox;
    QCheckBox *autostartBox;
    QCheckBox *keyringBox;

    // Where the player's button bar sits (left, top, width, height in pixels).
    static QRect playerPlace();
    // The window's inner size: the original 5655 x 5070 twips and the band of our own choices.
    static QSize clientSize();
};
