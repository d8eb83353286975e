// What the program says about itself: its name, version text and the maker's addresses,
// kept in one place for the about windows and "vantro --version".
#pragma once

#include <QString>

namespace ProgramInfo {

QString productName(); // "Vantro"
QString versionText(); // "Vantro Version 1.14 Rev. 20"
QString makerWebAddress(); // "https://vantro.example.org/"
QString makerMailAddress(); // "vantro@example.org"

} // namespace ProgramInfo
