#include "common/SignForm.h"

QString signForm(qint64 number)
{
    // The blank takes the place a minus sign would have.
    return number < 0 ? QString::number(number) : QLatin1Char(' ') + QString::number(number);
}
