// One new message as a desktop notification lists it.
#pragma once

#include <QString>

struct MailSummary {
    QString sender; // the From text as the header list shows it
    QString subject;
};
