// Our stand-in for the DES cipher component the program keeps its stored passwords with:
// a key, a byte buffer, and encrypt/decrypt operations on that buffer, over nettle.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// How the component uses DES. Passwords already stored depend on every point below, so none
// of them may ever change:
//
// - Key text: decimal byte values separated by commas ("17,88,91"); blanks around a value are
//   allowed. The key bytes are the listed values. A text that is not such a list (a value
//   above 255, a letter, an empty field) still gives a key: its bytes are then the text's
//   own UTF-8 bytes, so a hand-edited setting never leaves the program without a key.
// - The SHA-256 digest of the key bytes gives the DES key (bytes 0-7, parity bits ignored)
//   and the initial vector (bytes 8-15).
// - DES in CBC mode, PKCS#7 padding: 1 to 8 bytes, each holding the number of bytes added,
//   so every encryption adds at least one byte and the cipher text is a multiple of 8 long.
// - The bytes handed to encrypt are used as they are.
//
// decrypt() reports failure for an empty buffer, a length that is not a multiple of 8, a
// padding that does not check out, and when no key was set; the buffer is then unchanged.
class DesCipher {
public:
    DesCipher();
    virtual ~DesCipher();
    DesCipher(const DesCipher &) = delete;
    DesCipher &operator=(const DesCipher &) = delete;

    // The key operation: every later encrypt and decrypt uses this key.
    virtual void setKey(const QString &keyText);
    // Encrypts the bytes and leaves the cipher bytes in the buffer.
    virtual void encrypt(const QByteArray &plain);
    // Decrypts the buffer in place; on success the buffer holds the plain bytes.
    virtual bool decrypt();

    virtual qsizetype bufferLength() const;
    // Makes the buffer that many bytes long (new bytes are 0; a negative length empties it).
    virtual void setBufferLength(qsizetype length);
    // Byte i of the buffer; 0 outside the buffer.
    virtual quint8 bufferByte(qsizetype index) const;
    // Writes byte i; a write outside the buffer is ignored.
    virtual void setBufferByte(qsizetype index, quint8 value);

    // The key bytes a key text stands for (see above).
    static QByteArray keyBytes(const QString &keyText);

private:
    struct Key;
    QByteArray m_buffer;
    std::unique_ptr<Key> m_key;
};
