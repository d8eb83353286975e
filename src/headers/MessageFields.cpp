// Each field name is tried in turn until one gives a value.
#include "headers/MessageFields.h"

#include <initializer_list>

namespace {

HeaderFieldSpan firstFound(std::initializer_list<QByteArrayView> names, QByteArrayView block)
{
    for (const QByteArrayView name : names) {
        const HeaderFieldSpan span = findHeaderFieldSpan(name, block);
        // An empty span means the name is absent or has only blanks after it, so the next name is
        // tried.
        if (!span.isEmpty())
            return span;
    }
    return {};
}

} // namespace

MessageFields MessageFields::read(QByteArrayView block)
{
    MessageFields fields;
    fields.sender = firstFound({ "From:", "X-From_:", "Return-Path:" }, block);
    fields.subject = findHeaderFieldSpan("Subject:", block);
    fields.date = firstFound({ "Date:", "Posted-Date:" }, block);
    return fields;
}

QByteArray MessageFields::recipient(QByteArrayView block)
{
    // The trailing blank is part of the name, so only "To:" followed by a space matches.
    return FindHeaderField("To: ", block);
}
