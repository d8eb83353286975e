// Times showing a message with very long lines in the preview window, from the call of MailView
// until the window has been painted at its top and again scrolled to its end. Run by
// bench/preview-bench.sh.
//
//   preview_bench line BYTES [RUNS]          one line of BYTES characters without a blank
//   preview_bench lines TOTAL LINE [RUNS]    TOTAL bytes in lines of LINE characters
//   preview_bench raw BYTES [RUNS]           one such line in a bare text box, not bounded (the cost
//                                            the preview avoids; keep BYTES small)
#include "headers/frmMailView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QByteArray block(qsizetype total, qsizetype lineLength)
{
    QByteArray text = "+OK " + QByteArray::number(total + 100) + " octets\r\nFrom: Bench <b@example.org>\r\n"
                      "Subject: long lines\r\n\r\n";
    const QByteArray line = QByteArray(lineLength, 'x') + "\r\n";
    for (qsizetype written = 0; written < total; written += line.size())
        text += line;
    return text + ".\r\n";
}

// Paints the text box at its top and at its end, as a user opening and scrolling it sees it.
void paintTopAndEnd(QPlainTextEdit &box)
{
    (void)box.grab();
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
    box.moveCursor(QTextCursor::End);
    (void)box.grab();
    QCoreApplication::processEvents();
}

double showPreview(const QByteArray &text)
{
    QElapsedTimer clock;
    clock.start();
    frmMailView view;
    view.MailView(u"Bench <b@example.org>"_s, u"Mail For "_s, text);
    paintTopAndEnd(*view.findChild<QPlainTextEdit *>(u"txt_mail"_s));
    return double(clock.nsecsElapsed()) / 1e6;
}

double showRaw(const QByteArray &text)
{
    QElapsedTimer clock;
    clock.start();
    QPlainTextEdit box;
    box.resize(409, 289); // the preview's text box at its designed size
    box.setPlainText(QString::fromLatin1(text));
    box.show();
    paintTopAndEnd(box);
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    const qsizetype first = args.value(1).toLongLong();
    if ((mode != u"line"_s && mode != u"lines"_s && mode != u"raw"_s) || first <= 0) {
        std::fprintf(stderr, "usage: preview_bench line BYTES [RUNS] | lines TOTAL LINE [RUNS] | raw BYTES [RUNS]\n");
        return 2;
    }
    const bool many = mode == u"lines"_s;
    const qsizetype lineLength = many ? args.value(2).toLongLong() : first;
    const int runs = std::max(1, args.value(many ? 3 : 2, u"5"_s).toInt());
    const QByteArray text = block(first, lineLength);

    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(mode == u"raw"_s ? showRaw(text) : showPreview(text));
    std::sort(times.begin(), times.end());
    std::printf("%-5s %10lld bytes in lines of %8lld: median %9.1f ms  (min %.1f, max %.1f, %d runs)\n",
        qPrintable(mode), static_cast<long long>(text.size()), static_cast<long long>(lineLength),
        times[times.size() / 2], times.front(), times.back(), runs);
    return 0;
}
