/*
 * Shows the prompts with QMessageBox and QFileDialog, each run modally with exec(). Every box
 * shows its text as plain text, and boxes open over the given window or else the parent held in
 * m_parent, which becomes null if that window is destroyed.
 */
#include "platform/QtPrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

QMessageBox::Icon boxIcon(Prompts::Icon icon)
{
    // None and any other value give a box without an icon.
    switch (icon) {
    case Prompts::Icon::Information:
        return QMessageBox::Information;
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Critical:
        return QMessageBox::Critical;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    case Prompts::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void QtPrompts::message(const QString &text, const std::optional<QString> &title, Icon icon, QWidget *over)
{
    // Texts can come from a server or the network: never let them be read as markup.
    QMessageBox box(boxIcon(icon), title.value_or(applicationTitle()), text, QMessageBox::Ok,
        over ? over : m_parent.data());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtPrompts::askYesNo(const QString &text, const QString &title)
{
    // Yes is the default button, so Enter answers Yes.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool QtPrompts::askTrustCertificate(const TlsFailure &failure)
{
    QMessageBox box(QMessageBox::Warning, certificateQuestionTitle(), certificateQuestion(failure), QMessageBox::NoButton,
                    m_parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *trust = box.addButton(u"&Trust This Certificate"_s, QMessageBox::AcceptRole);
    QPushButton *refuse = box.addButton(u"&Do Not Trust"_s, QMessageBox::RejectRole);
    // Declining is the safe answer, so it is what Enter and Escape choose.
    box.setDefaultButton(refuse);
    box.setEscapeButton(refuse);
    box.exec();
    // Only a click on the trust button counts; any other way of closing the box is a refusal.
    return box.clickedButton() == trust;
}

QStringList QtPrompts::qtFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Reads the filter in description and pattern pairs; an unpaired last part is ignored.
    // Example: "Text|*.txt;*.log" gives "Text (*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        // The description already names its patterns; Qt reads the brackets of the last pair.
        out.append(parts.at(i).contains(u'(') ? parts.at(i) : parts.at(i) + u" ("_s + patterns + u')');
    }
    return out;
}

QString QtPrompts::openFileName(const OpenFileRequest &request)
{
    QFileDialog dialog(m_parent);
    // ExistingFile: only a file that exists can be chosen.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (request.hideReadOnly)
        dialog.setOption(QFileDialog::ReadOnly, false);
    const QStringList filters = qtFilters(request.filter);
    dialog.setNameFilters(filters);
    // filterIndex counts from 1, so 2 picks filters.at(1); an index outside the list leaves the
    // dialog's own choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(request.filterIndex - 1));
    if (!request.startFolder.isEmpty())
        dialog.setDirectory(request.startFolder);
    // Cancel, or an accepted dialog with no file, gives the empty text.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
