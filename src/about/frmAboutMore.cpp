/*
 * Builds the second about window: a logo button, a column of plain-text labels placed in twips,
 * and the web and mail address labels drawn in the highlight colour. The logo button and a
 * double-click on the web label open the maker's web address through the shell opener. A
 * double-click on the mail label opens it as a mailto: address. Those double-clicks reach their
 * handlers through this window's event filter, which is installed only on the two address labels.
 * OK and closing only hide the window, so the same instance can be shown again.
 */
#include "about/frmAboutMore.h"

#include "about/ProgramInfo.h"
#include "common/Twips.h"
#include "platform/IconResource.h"
#include "platform/ShellOpener.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

frmAboutMore::frmAboutMore(ShellOpener &shell, QWidget *owner)
    : QDialog(owner,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_shell(shell)
{
    setObjectName(u"frmAboutMore"_s);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(twipsToPixels(4215), twipsToPixels(4065));
    setWindowTitle(u"About "_s + ProgramInfo::productName());
    // The program's own icon, not whichever mail state the main window shows now.
    setWindowIcon(iconResource(1));

    m_logoButton = new QPushButton(this);
    m_logoButton->setObjectName(u"butn_logo"_s);
    m_logoButton->setGeometry(twipsRect(120, 120, 3975, 840));
    // The same logical size is given to the drawing and to the button's icon size, so the icon is
    // shown at the size it was drawn for.
    const QSize logoSize(250, 48);
    m_logoButton->setIcon(
        QIcon(renderPicture(u":/about/logo.svg"_s, logoSize, devicePixelRatioF(), Qt::transparent)));
    m_logoButton->setIconSize(logoSize);
    // Not auto-default, so focus on the logo does not make Enter open the web site; Enter stays
    // with OK, the default button.
    m_logoButton->setAutoDefault(false);

    QLabel *version = addLabel("Label9", ProgramInfo::versionText(), twipsRect(120, 1020, 3975, 255));
    version->setAlignment(Qt::AlignCenter);
    addLabel("Label2", u"Written by the Vantro developers."_s, twipsRect(120, 1320, 3975, 240))
        ->setAlignment(Qt::AlignCenter);
    addLabel("Label3", u"Pictures drawn by the Vantro developers."_s, twipsRect(120, 1560, 3975, 240))
        ->setAlignment(Qt::AlignCenter);
    addLabel("Label6", u"Find us on the web at:"_s, twipsRect(120, 1860, 3975, 240));
    m_webLabel = addLabel("Label7", ProgramInfo::makerWebAddress(), twipsRect(360, 2100, 3735, 240));
    addLabel("Label11", u"Or Email Us at:"_s, twipsRect(120, 2400, 3975, 240));
    m_mailLabel = addLabel("Label12", ProgramInfo::makerMailAddress(), twipsRect(360, 2640, 3735, 240));
    addLabel("Label4", u"Copyright \u00a9 the Vantro developers."_s, twipsRect(120, 2940, 3975, 240));
    addLabel("Label5", u"All trademarks belong to their owners."_s, twipsRect(120, 3180, 3975, 240));

    // The two addresses in the system's highlight colour.
    for (QLabel *link : { m_webLabel, m_mailLabel }) {
        QPalette palette = link->palette();
        // QLabel draws its text in WindowText; taking Highlight from the label's own palette
        // follows the system's colours.
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
        link->setPalette(palette);
        link->installEventFilter(this);
    }

    m_okButton = new QPushButton(u"OK"_s, this);
    m_okButton->setObjectName(u"butn_ok"_s);
    m_okButton->setGeometry(twipsRect(3015, 3525, 1080, 405));
    m_okButton->setDefault(true);

    connect(m_logoButton, &QPushButton::clicked, this, &frmAboutMore::butn_logo_Click);
    connect(m_okButton, &QPushButton::clicked, this, &frmAboutMore::butn_ok_Click);
}

frmAboutMore::~frmAboutMore() = default;

QLabel *frmAboutMore::addLabel(const char *name, const QString &text, QRect place)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    // Plain text, so a version or address holding characters such as < is shown as written rather
    // than read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}

void frmAboutMore::butn_logo_Click()
{
    m_shell.ShellOpen(this, ProgramInfo::makerWebAddress());
}

void frmAboutMore::Label7_DblClick()
{
    m_shell.ShellOpen(this, ProgramInfo::makerWebAddress());
}

void frmAboutMore::Label12_DblClick()
{
    // The mailto: prefix turns the bare address into one the shell opens as a mail address rather
    // than a page.
    m_shell.ShellOpen(this, u"mailto:"_s + ProgramInfo::makerMailAddress());
}

void frmAboutMore::butn_ok_Click()
{
    hide();
}

void frmAboutMore::closeEvent(QCloseEvent *event)
{
    // Stays loaded until the main window goes.
    event->accept();
    hide();
}

bool frmAboutMore::eventFilter(QObject *watched, QEvent *event)
{
    // Only double-clicks are taken; single clicks and every other event on the labels go on to the
    // default handling.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_webLabel) {
            Label7_DblClick();
            return true;
        }
        if (watched == m_mailLabel) {
            Label12_DblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
