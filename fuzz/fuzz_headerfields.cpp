// Header field extraction on any block, the header list built from such blocks, what its cells
// show, and the headless outputs printed from them.
//
// Input: one byte for the length of a field name to look for, the name, then the block. The
// block is also split at its first 0xFF bytes into several messages for the list.
#include "FuzzSupport.h"

#include "common/DisplayText.h"
#include "headers/FindHeaderField.h"
#include "headers/HeaderList.h"
#include "headers/MessageFields.h"
#include "headless/HeadlessOutput.h"
#include "headless/HeadlessRun.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::makeApplication();
    return 0;
}

namespace {

bool isBlank(char c)
{
    return quint8(c) < 33;
}

// A value never starts or ends with a blank and never runs past its line.
void expectValue(HeaderFieldSpan span, QByteArrayView block)
{
    FUZZ_EXPECT(span.start >= 0 && span.length >= 0 && span.start + span.length <= block.size());
    if (span.isEmpty())
        return;
    const QByteArrayView value = span.in(block);
    FUZZ_EXPECT(!isBlank(value.front()) && !isBlank(value.back()));
    FUZZ_EXPECT(!value.contains('\n'));
}

// No control character of the mail reaches a terminal: tabs and line ends are ours alone.
void expectPrintable(const QByteArray &out, bool json)
{
    for (qsizetype i = 0; i < out.size(); ++i) {
        const quint8 c = quint8(out.at(i));
        FUZZ_EXPECT(c >= 0x20 || c == '\n' || (!json && c == '\t'));
        FUZZ_EXPECT(!(c == 0xC2 && i + 1 < out.size() && quint8(out.at(i + 1)) >= 0x80 && quint8(out.at(i + 1)) <= 0x9F));
        FUZZ_EXPECT(json || c != 0x7F);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    const QByteArrayView name = input.take(input.byte() % 16);
    const QByteArrayView block = input.rest();

    expectValue(findHeaderFieldSpan(name, block), block);
    const MessageFields fields = MessageFields::read(block);
    expectValue(fields.sender, block);
    expectValue(fields.subject, block);
    expectValue(fields.date, block);
    (void)MessageFields::recipient(block);

    HeaderList rows;
    int number = 0;
    // A few messages are enough to sort; more would only slow every run down.
    const QList<QByteArray> messages = block.toByteArray().split('\xff');
    for (const QByteArray &message : messages.first(qMin<qsizetype>(messages.size(), 6)))
        rows.add(++number, message);
    if (block.size() % 2)
        rows.startSorting();
    for (int row = 0; row < rows.rowCount(); ++row) {
        for (int column = 0; column < HeaderList::ColumnCount; ++column) {
            const QString cell = rows.data(rows.index(row, column)).toString();
            FUZZ_EXPECT(cell.size() <= DisplayText::MaxCellLength + DisplayText::cutMark(block.size()).size());
        }
        (void)rows.key(row);
    }

    HeadlessResult result;
    result.outcome = MailCheck::Outcome::Completed;
    result.lastStatus = QString::fromLatin1(block.first(qMin<qsizetype>(block.size(), 40)));
    expectPrintable(HeadlessOutput::text(result, rows), false);
    expectPrintable(HeadlessOutput::json(result, rows), true);
    result.outcome = MailCheck::Outcome::Failed;
    result.serverText = QString::fromLatin1(block);
    result.failure = CheckFailure { CheckFailure::Kind::Refused, result.lastStatus, std::nullopt, 0 };
    expectPrintable(HeadlessOutput::errorLines(result), false);
    expectPrintable(HeadlessOutput::json(result, rows), true);
    return 0;
}
