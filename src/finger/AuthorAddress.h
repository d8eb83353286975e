// Pulling a message author's e-mail address out of a header list sender text, and the test
// the address must pass before it is fingered.
#pragma once

#include <QString>
#include <QStringView>

// The text between the first "<" and the first ">" after it when the text matches "*<???*>*";
// otherwise the text before its first space (the whole text when it has none).
QString ExtractAuthorAddress(QStringView text);

// The address matches "???*@?*.??*": at least three characters before an "@", and after it one
// or more characters, a "." and at least two more characters.
bool isFingerableAddress(QStringView address);
