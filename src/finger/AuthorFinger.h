// The header window's "Finger" button: fingers the author of the chosen message, or opens the
// finger window for the user to type an address when no usable one can be found.
#pragma once

#include <QString>

#include <optional>

class FingerWindows;
class Prompts;

class AuthorFinger {
public:
    AuthorFinger(FingerWindows &windows, Prompts &prompts);

    // rowCount: rows of the header list; chosenRowText: the sender text of the chosen row, none
    // when no row is chosen.
    void fingerAuthor(int rowCount, const std::optional<QString> &chosenRowText);

private:
    FingerWindows &m_windows;
    Prompts &m_prompts;
};
