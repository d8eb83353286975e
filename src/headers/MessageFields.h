// The sender, subject and date the header list shows for a message, and the recipient of its preview.
#pragma once

#include "headers/FindHeaderField.h"

struct MessageFields {
    HeaderFieldSpan sender; // "From:", else "X-From_:", else "Return-Path:"
    HeaderFieldSpan subject; // "Subject:"
    HeaderFieldSpan date; // "Date:", else "Posted-Date:"

    static MessageFields read(QByteArrayView block);
    // The value of "To: " (with its blank), empty when there is none.
    static QByteArray recipient(QByteArrayView block);
};
