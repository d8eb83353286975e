// The few pieces of the Desktop Entry file format that our own entries need: a quoted Exec
// value, and reading one key of the [Desktop Entry] group back.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace DesktopEntryText {

// An Exec value that runs program with no arguments. A path with blanks or other reserved
// characters is put in double quotes with the four quoted specials escaped, '%' is doubled so
// it is no field code, and the whole is escaped once more as a string value.
QString execValue(const QString &program);

// The raw value of key in the [Desktop Entry] group of a desktop file, if the key is there.
std::optional<QString> value(const QByteArray &fileText, const QString &key);

} // namespace DesktopEntryText
