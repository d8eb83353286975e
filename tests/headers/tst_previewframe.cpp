// The preview on a display with a real window manager (Xvfb with openbox, started here): its first
// resize comes before the window is framed, yet on first show the text box reaches down to the
// status bar, as the sizing rule counts the title bar in. Skipped where Xvfb or openbox is missing.
#include "fixtures/FramedDisplay.h"
#include "headers/PreviewSizing.h"
#include "headers/frmMailView.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestPreviewFrame : public QObject {
    Q_OBJECT
public:
    explicit TestPreviewFrame(QString notRunning)
        : m_notRunning(std::move(notRunning))
    {
    }

private slots:
    void textBoxMeetsStatusBarOnFirstShow()
    {
        if (!m_notRunning.isEmpty())
            QSKIP(qPrintable(m_notRunning));
        const std::unique_ptr<frmMailView> view = std::make_unique<frmMailView>();
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->MailView(u"Bob"_s, u"Mail For me"_s, "+OK\r\n.\r\n");
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // Framed: a title bar above the inner area.
        QTRY_VERIFY_WITH_TIMEOUT(view->geometry().top() - view->frameGeometry().top() >= 10, 10000);
        auto *text = view->findChild<QPlainTextEdit *>(u"txt_mail"_s);
        auto *status = view->findChild<QStatusBar *>(u"StatusBar"_s);
        // The window manager may still be settling the frame: compare with the size it has now.
        QTRY_COMPARE_WITH_TIMEOUT(
            text->size(), PreviewSizing::textBoxSize(view->frameGeometry().size(), QSize()), 10000);
        const QSize outer = view->frameGeometry().size();
        // The design leaves the box a few pixels short of the bar, by how thick the frame is.
        const int gap = status->geometry().top() - text->geometry().bottom() - 1;
        QVERIFY2(gap >= -2 && gap <= 8,
            qPrintable(u"gap %1, frame %2"_s.arg(gap).arg(outer.height() - view->height())));
    }

private:
    QString m_notRunning;
};

int main(int argc, char **argv)
{
    // The display must be there before the application connects to it, and outlive it.
    FramedDisplay display;
    QString notRunning = FramedDisplay::missingPrograms();
    if (notRunning.isEmpty()) {
        if (display.start(&notRunning)) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("DISPLAY", display.display().toLocal8Bit());
        }
    } else {
        notRunning = u"not installed: "_s + notRunning;
    }
    QApplication app(argc, argv);
    TestPreviewFrame test(notRunning);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewframe.moc"
