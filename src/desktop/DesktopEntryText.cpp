/*
 * Builds the Exec value of the program's own entry and reads single keys of a desktop file back.
 * execValue escapes in two layers, first for the Exec command line, then as a string value; value
 * scans lines and tracks the current group.
 */
#include "desktop/DesktopEntryText.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace {

bool isReserved(QChar c)
{
    return QStringView(u" \t\n\"'\\><~|&;$*?#()`").contains(c);
}

// The escapes of a value of type string: the quoting's own backslashes are doubled here.
QString asStringValue(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\\')
            out += u"\\\\"_s;
        else if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\t')
            out += u"\\t"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else
            out += c;
    }
    return out;
}

} // namespace

QString DesktopEntryText::execValue(const QString &program)
{
    QString argument;
    // For example, /opt/my app has a blank, so it ends up in double quotes, while /x%y needs no
    // quotes and becomes /x%%y.
    const bool quoted = std::any_of(program.begin(), program.end(), isReserved);
    for (const QChar c : program) {
        if (quoted && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            argument += u'\\';
        argument += c;
        if (c == u'%')
            argument += u'%';
    }
    if (quoted)
        argument = u'"' + argument + u'"';
    return asStringValue(argument);
}

std::optional<QString> DesktopEntryText::value(const QByteArray &fileText, const QString &key)
{
    bool inMainGroup = false;
    for (const QByteArray &rawLine : fileText.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]"_s;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Only the first occurrence in [Desktop Entry] counts. Requiring equals above 0 skips
        // lines with no key, and a localized key such as Hidden[de] does not match Hidden.
        if (inMainGroup && equals > 0 && line.first(equals).trimmed() == key)
            return line.sliced(equals + 1).trimmed();
    }
    return std::nullopt;
}
