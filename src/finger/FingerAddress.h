// How the finger window reads an e-mail address: user before the first "@", host after it.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

struct FingerTarget {
    QString user;
    QString host; // may hold further "@" characters
};

// The text without leading and trailing blanks (spaces only; tabs and line ends stay).
QString trimBlanks(QStringView text);

// The address is trimmed of blanks and must match "*@*.*" (an "@" with a "." somewhere after
// it); no result otherwise.
std::optional<FingerTarget> splitFingerAddress(QStringView address);
