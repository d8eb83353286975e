// A finger host's reply, whatever it holds: split into lines as the component does, made safe to
// show as the finger window does, and bounded per line as its response box shows it.
#include "FuzzSupport.h"

#include "common/DisplayText.h"
#include "finger/frmFinger.h"
#include "platform/FingerComponent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = FingerComponent::splitReply(reply);

    QString joined;
    QString response;
    for (const QString &line : lines) {
        FUZZ_EXPECT(!line.contains(QLatin1Char('\n')));
        joined += line;
        const QString shown = frmFinger::displayable(line);
        for (const QChar c : shown)
            FUZZ_EXPECT(c == u'\t' || (c.unicode() >= 0x20 && !(c.unicode() >= 0x7f && c.unicode() <= 0x9f)));
        response += shown + QLatin1Char('\n');
    }
    // Only line ends were dropped.
    QByteArray withoutEnds = reply;
    withoutEnds.replace("\r\n", "").replace("\n", "");
    FUZZ_EXPECT(joined == QString::fromLatin1(withoutEnds));

    const qsizetype longest = DisplayText::MaxLineLength + DisplayText::cutMark(reply.size()).size();
    const QString box = DisplayText::boundedLines(response);
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= box.size(); ++i) {
        if (i == box.size() || box.at(i) == u'\n' || box.at(i) == u'\r') {
            FUZZ_EXPECT(i - lineStart <= longest);
            lineStart = i + 1;
        }
    }
    return 0;
}
