// The header list follows the check: emptied when retrieval begins, a row for every block.
#pragma once

class HeaderList;
class MailCheck;

// Both must outlive the binding; it ends when either is destroyed.
void bindHeaderList(MailCheck &check, HeaderList &list);
