// Whole-text wildcard match, case-sensitive: "*" any run (also empty), "?" one character,
// "#" one digit, "[abc]" / "[a-z]" one character of the set, "[!abc]" one not in it,
// every other character itself.
#pragma once

#include <QStringView>

// A pattern with an unclosed "[" is not a valid pattern and matches nothing.
bool patternMatch(QStringView text, QStringView pattern);
