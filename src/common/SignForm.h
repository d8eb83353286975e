// Numbers as the program writes them in status texts, tips, captions, keys and
// stored values: a blank before zero and positive numbers, a minus before negatives.
#pragma once

#include <QString>

QString signForm(qint64 number);
