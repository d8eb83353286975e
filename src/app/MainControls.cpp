#include "app/MainControls.h"

#include "app/WrappingButton.h"
#include "common/Twips.h"
#include "platform/WindowLook.h"

#include <QFont>

using namespace Qt::StringLiterals;

namespace {

QFont sansSerif()
{
    QFont font(u"MS Sans Serif"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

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
    box->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = box->palette();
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
    return twipsRect(2400, 2160, 840, 450);
}

QSize MainControls::clientSize()
{
    return QSize(twipsToPixels(5655), twipsToPixels(5070));
}

MainControls::MainControls(QWidget *window)
{
    window->setFont(comicSans(9.75));
    const auto at = &twipsRect;

    Label1 = label(window, u"Mail Server :"_s, at(-120, 240, 1455, 375), true);
    Cmb_Server = accountCombo(window, u"Mail Server name"_s, at(1440, 240, 3255, 315));
    Label2 = label(window, u"User Name :"_s, at(-120, 600, 1455, 375), true);
    Cmb_Name = accountCombo(window, u"Your user name"_s, at(1440, 600, 3255, 315));
    Label3 = label(window, u"Password :"_s, at(-120, 960, 1455, 375), true);
    Txt_Pass = make(window, at(1440, 960, 3015, 285), new QLineEdit);
    Txt_Pass->setEchoMode(QLineEdit::Password);
    Txt_Pass->setToolTip(u"Your password"_s);
    Txt_Pass->setFont(sansSerif());

    butn_remove = make(window, at(4800, 240, 735, 1095), new WrappingButton(u"&Remove This User"_s));
    butn_remove->setFont(comicSans(9));

    Butn_Check = make(window, at(120, 1440, 2655, 495), new QPushButton(u"&Check Mail Now!"_s));
    Butn_Check->setToolTip(u"Connect to Mail Server"_s);
    Butn_Check->setFont(comicSans(14.25));
    Butn_Check->setDefault(true);
    Butn_Check->setAutoDefault(true);
    butn_disphead = make(window, at(2880, 1440, 1575, 495), new QPushButton(u"&View Headers"_s));
    butn_disphead->setFont(comicSans(9.75, true, true));
    Butn_Cancel = make(window, at(4560, 1440, 975, 495), new QPushButton(u"C&ancel"_s));
    Butn_Cancel->setToolTip(u"Abort connection"_s);

    Label6 = label(window, u"Sound/Clip  to play when mail arrives :"_s, at(240, 2040, 2055, 615), false);
    Label6->setWordWrap(true);
    Buttn_changeSnd = make(window, at(3360, 2160, 2175, 495), new QPushButton(u"Change &Sound/Clip"_s));
    Buttn_changeSnd->setToolTip(u"Change the sound or AVI clip that is played when new mail arrives"_s);
    Buttn_changeSnd->setFont(comicSans(11.25));
    Txt_SndFile = make(window, at(120, 2760, 4695, 420), new QLineEdit);
    Txt_SndFile->setReadOnly(true);
    Txt_SndFile->setFont(comicSans(11.25));
    QPalette soundPalette = Txt_SndFile->palette();
    soundPalette.setColor(QPalette::Base, soundPalette.color(QPalette::Midlight));
    Txt_SndFile->setPalette(soundPalette);
    butn_finger = make(window, at(5040, 2700, 495, 495), new QPushButton);
    butn_finger->setToolTip(u"Finger a E-Mail Address"_s);

    Label7 = label(window, u"Interval :"_s, at(120, 3360, 1095, 375), true);
    Txt_Interval = make(window, at(1320, 3360, 615, 345), new QLineEdit(u"5"_s));
    Txt_Interval->setAlignment(Qt::AlignCenter);
    Txt_Interval->setMaxLength(3);
    Txt_Interval->setToolTip(u"Interval in minutes"_s);
    Txt_Interval->setFont(comicSans(11.25));
    Label8 = label(window, u"Minutes"_s, at(2040, 3360, 855, 375), false);
    butn_hide = make(window, at(3000, 3240, 1215, 495), new QPushButton(u"&Hide"_s));
    butn_hide->setToolTip(u"Hide window, click icon in taskbar to restore"_s);
    Butn_About = make(window, at(4320, 3240, 1215, 495), new QPushButton(u"&About"_s));
    Butn_About->setToolTip(u"About Querrel"_s);

    Label4 = label(window, u"Last Checked :"_s, at(120, 3840, 1575, 375), true);
    Txt_LastCheck = statusLine(window, u"Never"_s, at(1800, 3840, 2775, 420));
    chk_stmin = make(window, at(3840, 3840, 1815, 270), new QCheckBox(u"&Start Minimized"_s));
    Label5 = label(window, u"Last Status :"_s, at(120, 4320, 1575, 375), true);
    Txt_lastStatus = statusLine(window, u"Unknown"_s, at(1920, 4320, 3735, 300));
    txt_winsock = statusLine(window, u"Unknown"_s, at(120, 4680, 5415, 300));

    // Enter on a focused button presses that button, as on the desktop the window comes from.
    for (QPushButton *button : window->findChildren<QPushButton *>())
        button->setAutoDefault(true);

    // Tab order follows the form from top to bottom.
    QWidget::setTabOrder(Cmb_Server, Cmb_Name);
    QWidget::setTabOrder(Cmb_Name, Txt_Pass);
    QWidget::setTabOrder(Txt_Pass, Butn_Check);
}
