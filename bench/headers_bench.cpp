// Times filling the header window with a large mailbox and clicking a column header,
// and reports the memory the list keeps. Run by bench/headers-bench.sh.
#include "headers/HeaderList.h"
#include "headers/Headers.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <ctime>
#include <random>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Process CPU time rather than wall time; the difference of two calls times the step between them.
double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// On Linux ru_maxrss is in KiB and holds the highest resident size reached so far, so it never
// goes down.
long peakRssKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The second field of statm is resident pages, turned into KiB by the page size: 2500 pages of 4
// KiB give 10000 KiB. An unreadable file or a failed parse yields 0.
long currentRssKiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Builds TOP replies the way a check receives them: in network-sized pieces appended to one buffer.
class MailboxMaker {
public:
    void makeReply(int number, QByteArray &reply)
    {
        static const char *const first[] = { "Alice", "bob", "Carol", "dave", "Eve", "Frank", "grace",
            "Heidi", "Ivan", "Judy", "Mallory", "Oscar", "Peggy", "Trent", "Victor" };
        static const char *const last[]
            = { "Smith", "Jones", "Brown", "Miller", "Davis", "Garcia", "Wilson" };
        static const char *const domains[] = { "example.org", "mail.example.com", "lists.example.net" };
        const QByteArray name = QByteArray(first[pick(15)]) + ' ' + last[pick(7)];
        const QByteArray address = name.toLower().replace(' ', '.') + '@' + domains[pick(3)];
        // Between 30 and 89 body lines, as pick(60) gives 0 to 59.
        const int bodyLines = 30 + pick(60);

        QByteArray whole;
        whole += "Return-Path: <" + address + ">\r\n";
        for (int hop = 0; hop < 3; ++hop)
            whole += "Received: from relay" + QByteArray::number(hop) + ".example.net (relay [192.0.2."
                + QByteArray::number(hop + 1) + "])\r\n\tby mx.example.org with ESMTP id "
                + QByteArray::number(number * 7 + hop) + "\r\n";
        whole += "Message-ID: <" + QByteArray::number(number) + ".4711@" + domains[pick(3)] + ">\r\n";
        whole += "From: \"" + name + "\" <" + address + ">\r\n";
        whole += "To: me@example.org\r\n";
        whole += "Subject: Report number " + QByteArray::number(number) + " about the quarterly numbers\r\n";
        whole += "Date: Mon, " + QByteArray::number(1 + pick(28))
            + " Jan 2024 10:" + QByteArray::number(10 + pick(50)) + ":00 +0100\r\n";
        whole += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n";
        for (int line = 0; line < bodyLines; ++line)
            whole += "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.\r\n";
        whole += ".\r\n";
        // The octet count is the size of the reply before its status line is added, or 20000 more
        // when pick(2) gives 1.
        const QByteArray status = "+OK " + QByteArray::number(whole.size() + pick(2) * 20000) + " octets\r\n";
        whole.prepend(status);

        // A 4000-byte reply is appended as 1460, 1460 and 1080 bytes; the buffer ends up holding
        // the whole reply.
        reply.clear();
        for (qsizetype at = 0; at < whole.size(); at += 1460)
            reply.append(whole.mid(at, 1460));
    }

private:
    // Uniform over 0 to range - 1, both ends included.
    int pick(int range) { return std::uniform_int_distribution<int>(0, range - 1)(m_random); }
    // A fixed seed makes every run build the same mailbox, so timings of runs can be compared.
    std::mt19937 m_random { 20240101 };
};

// Clicks 10 pixels right of the section's left edge, halfway down the header, so the click lands
// inside that section.
void clickHeader(QTreeView *list, int section)
{
    QHeaderView *header = list->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    QCoreApplication::processEvents(); // the repaint belongs to the click
}

} // namespace

int main(int argc, char **argv)
{
    // Without a display the offscreen platform is used, unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool sortFirst = arguments.contains(u"sorted"_s);
    // Any argument that parses as a positive integer sets the row count, the last one winning;
    // argv[0] and "sorted" parse as 0 and leave it.
    int count = 30000;
    for (const QString &argument : arguments)
        if (argument.toInt() > 0)
            count = argument.toInt();

    QWidget main;
    HeaderList rows;
    Headers headers(rows, &main);
    headers.disp();
    QCoreApplication::processEvents();
    auto *list = headers.findChild<QTreeView *>(u"ListView1"_s);
    // With "sorted", the list is sorted by column 0 before rows arrive, so the rows are added into
    // a sorted list.
    if (sortFirst)
        clickHeader(list, 0);

    MailboxMaker maker;
    QByteArray reply;
    // Taken before any row is added, so the growth printed later is what adding and painting the
    // rows kept.
    const long baseRss = currentRssKiB();
    double addCpu = 0;
    qint64 blockBytes = 0;
    rows.clear();
    headers.red();
    for (int number = 1; number <= count; ++number) {
        maker.makeReply(number, reply);
        blockBytes += reply.size();
        // Only rows.add is timed; building the reply stays outside the measured time.
        const double before = cpuSeconds();
        rows.add(number, reply);
        addCpu += cpuSeconds() - before;
    }
    headers.green();
    double before = cpuSeconds();
    // Events queued while adding, such as the repaint of the filled list, are handled here and
    // timed as the first paint.
    QCoreApplication::processEvents();
    const double paintCpu = cpuSeconds() - before;
    const long filledRss = currentRssKiB();

    before = cpuSeconds();
    // Clicking the same section twice: the second click reverses the order the first set; the
    // third click moves to another column.
    clickHeader(list, 2);
    const double firstClick = cpuSeconds() - before;
    before = cpuSeconds();
    clickHeader(list, 2);
    const double secondClick = cpuSeconds() - before;
    before = cpuSeconds();
    clickHeader(list, 1);
    const double otherClick = cpuSeconds() - before;

    const double blockMiB = double(blockBytes) / (1024.0 * 1024.0);
    // Growth from before adding to after the first paint. Divided by blockMiB it gives the factor
    // printed: 60 MiB kept for 40 MiB of replies prints 1.50 x.
    const double keptMiB = double(filledRss - baseRss) / 1024.0;
    // rowCount comes from the window, so it shows the rows actually listed rather than the number
    // asked for.
    std::printf("rows %d, sorting %s while adding\n", headers.rowCount(), sortFirst ? "on" : "off");
    std::printf("  add: %.3f s CPU in total, %.2f us per row\n", addCpu, addCpu * 1e6 / count);
    std::printf("  first paint of the filled list: %.1f ms CPU\n", paintCpu * 1e3);
    std::printf("  header clicks: %.1f ms (%s), %.1f ms (reverse), %.1f ms (other header)\n",
        firstClick * 1e3, sortFirst ? "reverse" : "sort on", secondClick * 1e3, otherClick * 1e3);
    std::printf("  blocks %.1f MiB; resident growth while adding %.1f MiB (%.2f x); base %.1f MiB; peak RSS "
                "%.1f MiB\n",
        blockMiB, keptMiB, keptMiB / blockMiB, double(baseRss) / 1024.0, double(peakRssKiB()) / 1024.0);
    return 0;
}
