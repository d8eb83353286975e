/*
 * Connects a check to a header list: the list is emptied when retrieval starts, and each header
 * block adds one row with its extent.
 */
#include "check/HeaderListBinding.h"

#include "check/MailCheck.h"
#include "headers/HeaderList.h"

void bindHeaderList(MailCheck &check, HeaderList &list)
{
    QObject::connect(&check, &MailCheck::retrievalStarted, &list, &HeaderList::clear);
    QObject::connect(&check, &MailCheck::headerRetrieved, &list,
        [&list](int number, const QByteArray &block, qint64 size, bool cut) {
            // The size is -1 when LIST gave none, and cut marks a block of which only the first
            // part was kept.
            list.add(number, block, MessageExtent { size, cut });
        });
}
