// Stored passwords read back from any text, under any key text, as a hand-edited settings file
// gives them; and the way there and back for any password.
//
// Input: one byte for the text form (see fuzz::asText), one for the key text's share of the rest,
// then key text and stored form. The stored form's bytes are also used as a password.
#include "FuzzSupport.h"
#include "QuietPrompts.h"

#include "accounts/PasswordCrypt.h"
#include "platform/DesCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input input(data, size);
    const quint8 form = input.byte();
    const quint8 share = input.byte();
    const QByteArrayView rest = input.rest();
    const qsizetype keyBytes = rest.size() * share / 256;
    const QString keyText = fuzz::asText(rest.first(keyBytes), form);
    const QByteArrayView storedBytes = rest.sliced(keyBytes);
    const QString stored = fuzz::asText(storedBytes, form);

    // Any two characters give a byte; in ASCII, upper and lower case give the same one.
    const QStringView pair = QStringView(stored).first(qMin<qsizetype>(2, stored.size()));
    const char byte = PasswordCrypt::HexToByte(pair);
    bool ascii = true;
    for (const QChar c : pair)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        FUZZ_EXPECT(byte == PasswordCrypt::HexToByte(pair.toString().toUpper()));

    DesCipher cipher;
    QuietPrompts prompts;
    PasswordCrypt crypt(cipher, prompts);
    crypt.setKeyText(keyText);
    const std::optional<QByteArray> password = crypt.DecryptPass(stored);
    // A form the cipher refused gives an empty password and tells the user once.
    FUZZ_EXPECT(prompts.messages <= 1);
    FUZZ_EXPECT(prompts.messages == 0 || (password && password->isEmpty()));

    // Every password comes back as it went in; the stored form is upper-case hexadecimal.
    const QByteArray plain = storedBytes.toByteArray();
    const QString written = crypt.EncryptPass(plain);
    for (const QChar c : written)
        FUZZ_EXPECT((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
    const std::optional<QByteArray> back = crypt.DecryptPass(written);
    if (!plain.contains('\xff'))
        FUZZ_EXPECT(back == plain);
    else
        FUZZ_EXPECT(back == plain.left(plain.indexOf('\xff')));
    return 0;
}
