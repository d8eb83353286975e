// Vantro: a new-mail notifier for one POP3 mailbox.
#include "app/Module1.h"

int main(int argc, char **argv)
{
    return Module1::Main(argc, argv);
}
