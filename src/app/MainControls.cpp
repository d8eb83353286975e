/*
 * Builds the main window's controls at fixed places given in twips, each with its caption, font,
 * tooltip and object name, and parents them all to the window. Small helpers make the repeated
 * kinds: plain-text labels, locked status lines and editable account lists. make() does the
 * parenting and placing that all of them share. Nothing is connected here. The constructor ends by
 * making every push button auto-default and linking the first four fields in the tab order.
 */
#include "app/MainControls.h"

#include "app/WrappingButton.h"
#include "common/Twips.h"
#include "platform/WindowLook.h"

#include <QFont>

using namespace Qt::StringLiterals;

namespace {

// Asks for the named family; the style hint lets Qt pick a sans-serif face where that family is
// not installed.
QFont sansSerif()
{
    QFont font(u"MS Sans Serif"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

// Setting the parent makes the window own and delete the control. The same pointer comes back with
// its own type, so the caller can go on styling it.
template <typename Control>
Control *make(QWidget *window, const QRect &place, Control *control)
{
    control->setParent(window);
    control->setGeometry(place);
    return control;
}

QLabel *label(QWidget *window, const QString &caption, const QRect &place, bool rightAligned)
{
    auto *l = make(window, place, new QLabel(caption));
    l->setFont(comicSans(11.25));
    l->setAlignment((rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    // Plain text keeps a caption from being read as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A locked status line: read-only, no frame, on the button-face colour.
QLineEdit *statusLine(QWidget *window, const QString &text, const QRect &place)
{
    auto *box = make(window, place, new QLineEdit(text));
    box->setReadOnly(true);
    box->setFrame(false);
    box->setFont(comicSans(11.25));
    // Click focus keeps the line out of the Tab chain while its text can still be clicked and
    // selected.
    box->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = box->palette();
    // The Base role takes the Button colour, so the box blends into the window instead of showing
    // a field of its own colour.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
    return box;
}

QComboBox *accountCombo(QWidget *window, const QString &tip, const QRect &place)
{
    auto *combo = make(window, place, new QComboBox);
    combo->setEditable(true);
    // The history decides what the lists hold; typing never adds to them.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setFont(sansSerif());
    combo->setToolTip(tip);
    return combo;
}

} // namespace

QRect MainControls::playerPlace()
{
    // twipsRect turns these into pixels. The bar's top, 2160, matches the Change Sound button's
    // row, and it lies between the alert label (ending at 2295) and that button (starting at
    // 3360).
    return twipsRect(2400, 2160, 840, 450);
}

QSize MainControls::clientSize()
{
    // The extra 720 twips fit the two rows of check boxes below: the lower one, at 5400 with
    // height 300, ends at 5700, within 5070 + 720 = 5790.
    return QSize(twipsToPixels(5655), twipsToPixels(5070 + 720));
}

MainControls::MainControls(QWidget *window)
{
    window->setFont(comicSans(9.75));
    // at is a plain pointer to twipsRect, so each place below reads as left, top, width, height in
    // twips.
    const auto at = &twipsRect;

    // The label starts 120 twips left of the window's edge. Right-aligned over 1455 twips, its
    // text ends at 1335, just short of the box at 1440.
    serverLabel = label(window, u"Mail Server :"_s, at(-120, 240, 1455, 375), true);
    serverLabel->setObjectName(u"Label1"_s);
    serverBox = accountCombo(window, u"Mail Server name"_s, at(1440, 240, 3255, 315));
    serverBox->setObjectName(u"Cmb_Server"_s);
    userLabel = label(window, u"User Name :"_s, at(-120, 600, 1455, 375), true);
    userLabel->setObjectName(u"Label2"_s);
    userBox = accountCombo(window, u"Your user name"_s, at(1440, 600, 3255, 315));
    userBox->setObjectName(u"Cmb_Name"_s);
    passwordLabel = label(window, u"Password :"_s, at(-120, 960, 1455, 375), true);
    passwordLabel->setObjectName(u"Label3"_s);
    passwordBox = make(window, at(1440, 960, 3015, 285), new QLineEdit);
    passwordBox->setObjectName(u"Txt_Pass"_s);
    passwordBox->setEchoMode(QLineEdit::Password);
    passwordBox->setToolTip(u"Your password"_s);
    passwordBox->setFont(sansSerif());

    // This one button is 1095 twips tall and spans all three account rows, from 240 down to 1335,
    // beside the boxes that end at 4695.
    removeButton = make(window, at(4800, 240, 735, 1095), new WrappingButton(u"&Remove This User"_s));
    removeButton->setObjectName(u"butn_remove"_s);
    removeButton->setFont(comicSans(9));

    checkButton = make(window, at(120, 1440, 2655, 495), new QPushButton(u"&Check Mail Now!"_s));
    checkButton->setObjectName(u"Butn_Check"_s);
    checkButton->setToolTip(u"Connect to Mail Server"_s);
    checkButton->setFont(comicSans(14.25));
    checkButton->setDefault(true);
    checkButton->setAutoDefault(true);
    viewHeadersButton = make(window, at(2880, 1440, 1575, 495), new QPushButton(u"&View Headers"_s));
    viewHeadersButton->setObjectName(u"butn_disphead"_s);
    viewHeadersButton->setFont(comicSans(9.75, true, true));
    cancelButton = make(window, at(4560, 1440, 975, 495), new QPushButton(u"C&ancel"_s));
    cancelButton->setObjectName(u"Butn_Cancel"_s);
    cancelButton->setToolTip(u"Abort connection"_s);

    alertLabel = label(window, u"Sound/Clip  to play when mail arrives :"_s, at(240, 2040, 2055, 615), false);
    alertLabel->setObjectName(u"Label6"_s);
    alertLabel->setWordWrap(true);
    changeSoundButton = make(window, at(3360, 2160, 2175, 495), new QPushButton(u"Change &Sound/Clip"_s));
    changeSoundButton->setObjectName(u"Buttn_changeSnd"_s);
    changeSoundButton->setToolTip(u"Change the sound or AVI clip that is played when new mail arrives"_s);
    changeSoundButton->setFont(comicSans(11.25));
    soundFileBox = make(window, at(120, 2760, 4695, 420), new QLineEdit);
    soundFileBox->setObjectName(u"Txt_SndFile"_s);
    soundFileBox->setReadOnly(true);
    soundFileBox->setFont(comicSans(11.25));
    QPalette soundPalette = soundFileBox->palette();
    // Midlight rather than Button sets this read-only field apart from the status lines.
    soundPalette.setColor(QPalette::Base, soundPalette.color(QPalette::Midlight));
    soundFileBox->setPalette(soundPalette);
    fingerButton = make(window, at(5040, 2700, 495, 495), new QPushButton);
    fingerButton->setObjectName(u"butn_finger"_s);
    fingerButton->setToolTip(u"Finger a E-Mail Address"_s);

    intervalLabel = label(window, u"Interval :"_s, at(120, 3360, 1095, 375), true);
    intervalLabel->setObjectName(u"Label7"_s);
    intervalBox = make(window, at(1320, 3360, 615, 345), new QLineEdit(u"5"_s));
    intervalBox->setObjectName(u"Txt_Interval"_s);
    intervalBox->setAlignment(Qt::AlignCenter);
    // At most three characters, so no interval above 999 can be typed.
    intervalBox->setMaxLength(3);
    intervalBox->setToolTip(u"Interval in minutes"_s);
    intervalBox->setFont(comicSans(11.25));
    minutesLabel = label(window, u"Minutes"_s, at(2040, 3360, 855, 375), false);
    minutesLabel->setObjectName(u"Label8"_s);
    hideButton = make(window, at(3000, 3240, 1215, 495), new QPushButton(u"&Hide"_s));
    hideButton->setObjectName(u"butn_hide"_s);
    hideButton->setToolTip(u"Hide window, click icon in taskbar to restore"_s);
    aboutButton = make(window, at(4320, 3240, 1215, 495), new QPushButton(u"&About"_s));
    aboutButton->setObjectName(u"Butn_About"_s);
    aboutButton->setToolTip(u"About Querrel"_s);

    lastCheckedLabel = label(window, u"Last Checked :"_s, at(120, 3840, 1575, 375), true);
    lastCheckedLabel->setObjectName(u"Label4"_s);
    lastCheckedBox = statusLine(window, u"Never"_s, at(1800, 3840, 2775, 420));
    lastCheckedBox->setObjectName(u"Txt_LastCheck"_s);
    startMinimizedBox = make(window, at(3840, 3840, 1815, 270), new QCheckBox(u"&Start Minimized"_s));
    startMinimizedBox->setObjectName(u"chk_stmin"_s);
    lastStatusLabel = label(window, u"Last Status :"_s, at(120, 4320, 1575, 375), true);
    lastStatusLabel->setObjectName(u"Label5"_s);
    lastStatusBox = statusLine(window, u"Unknown"_s, at(1920, 4320, 3735, 300));
    lastStatusBox->setObjectName(u"Txt_lastStatus"_s);
    // The server reply line spans the full width, 5415 twips from 120, under the last status row.
    serverReplyBox = statusLine(window, u"Unknown"_s, at(120, 4680, 5415, 300));
    serverReplyBox->setObjectName(u"txt_winsock"_s);

    // These last rows reach past 5070 twips into the band that clientSize adds.
    notifyBox = make(window, at(120, 5040, 2655, 300), new QCheckBox(u"Desktop notification"_s));
    notifyBox->setObjectName(u"chk_notify"_s);
    notifyBox->setToolTip(u"Show a desktop notification with the newest senders and subjects when new mail "
                          "arrives"_s);
    autostartBox = make(window, at(2880, 5040, 2655, 300), new QCheckBox(u"Start with the desktop"_s));
    autostartBox->setObjectName(u"chk_autostart"_s);
    autostartBox->setToolTip(u"Start Vantro when you log in to the desktop"_s);
    keyringBox
        = make(window, at(120, 5400, 5415, 300), new QCheckBox(u"Keep passwords in the desktop keyring"_s));
    keyringBox->setObjectName(u"chk_keyring"_s);
    keyringBox->setToolTip(
        u"Keep the passwords in the desktop's keyring instead of Vantro's settings file"_s);

    // Enter on a focused button presses that button, as on the desktop the window comes from.
    for (QPushButton *button : window->findChildren<QPushButton *>())
        button->setAutoDefault(true);

    // Tab order follows the form from top to bottom.
    QWidget::setTabOrder(serverBox, userBox);
    QWidget::setTabOrder(userBox, passwordBox);
    // Only the account fields and the Check button are linked. Without these links, Tab from the
    // password box would go to the remove button, which is made right after it.
    QWidget::setTabOrder(passwordBox, checkButton);
}
