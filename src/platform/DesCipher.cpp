/*
 * Implements the header's DES-CBC scheme over nettle: setKey derives the key schedule and the
 * initial vector from a SHA-256 of the key bytes, encrypt fills the buffer with cipher text, and
 * decrypt replaces it with the plain text. The byte accessors let callers move data in and out of
 * the buffer one byte at a time. Until setKey has run, m_key is null: encrypt then empties the
 * buffer and decrypt returns false.
 */
#include "platform/DesCipher.h"

#include <QStringList>

#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <array>
#include <cstring>

struct DesCipher::Key {
    des_ctx context;
    std::array<uint8_t, DES_BLOCK_SIZE> iv;
};

namespace {

// nettle's CBC helpers take a block function of this exact type.
void encryptBlocks(const void *context, size_t length, uint8_t *dst, const uint8_t *src)
{
    des_encrypt(static_cast<const des_ctx *>(context), length, dst, src);
}

void decryptBlocks(const void *context, size_t length, uint8_t *dst, const uint8_t *src)
{
    des_decrypt(static_cast<const des_ctx *>(context), length, dst, src);
}

uint8_t *bytes(QByteArray &data)
{
    return reinterpret_cast<uint8_t *>(data.data());
}

} // namespace

DesCipher::DesCipher() = default;

DesCipher::~DesCipher()
{
    // The buffer may hold a password in the clear.
    m_buffer.fill('\0');
}

QByteArray DesCipher::keyBytes(const QString &keyText)
{
    QByteArray values;
    const QStringList fields = keyText.split(QLatin1Char(','));
    for (const QString &field : fields) {
        const QString digits = field.trimmed();
        // More than three characters fails at once, so toUInt never sees a long run; an empty
        // field fails in toUInt, and "256" passes the digit test but fails on value > 255.
        bool ok = digits.size() <= 3;
        for (const QChar c : digits)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const uint value = ok ? digits.toUInt(&ok) : 0;
        if (!ok || value > 255)
            return keyText.toUtf8();
        values.append(char(value));
    }
    return values;
}

void DesCipher::setKey(const QString &keyText)
{
    const QByteArray material = keyBytes(keyText);
    std::array<uint8_t, SHA256_DIGEST_SIZE> digest {};
    sha256_ctx hash;
    sha256_init(&hash);
    sha256_update(&hash, size_t(material.size()), reinterpret_cast<const uint8_t *>(material.constData()));
    sha256_digest(&hash, digest.size(), digest.data());

    auto key = std::make_unique<Key>();
    // The result only flags the few weak DES keys; the schedule is set all the same, and
    // a digest practically never yields one.
    (void)des_set_key(&key->context, digest.data());
    std::copy_n(digest.begin() + DES_KEY_SIZE, DES_BLOCK_SIZE, key->iv.begin());
    m_key = std::move(key);
}

void DesCipher::encrypt(const QByteArray &plain)
{
    if (!m_key) {
        m_buffer.clear();
        return;
    }
    // A 5-byte input gets 3 bytes of value 3; an 8-byte input gets a whole extra block of eight
    // 8s, so the padding is never zero.
    const qsizetype padding = DES_BLOCK_SIZE - plain.size() % DES_BLOCK_SIZE;
    QByteArray data = plain;
    data.append(padding, char(padding));
    // The vector is copied because cbc_encrypt advances it in place; using m_key->iv directly
    // would change the vector for the next call.
    auto iv = m_key->iv;
    QByteArray out(data.size(), '\0');
    cbc_encrypt(&m_key->context, encryptBlocks, DES_BLOCK_SIZE, iv.data(), size_t(data.size()), bytes(out),
        reinterpret_cast<const uint8_t *>(data.constData()));
    data.fill('\0');
    m_buffer = out;
}

bool DesCipher::decrypt()
{
    if (!m_key || m_buffer.isEmpty() || m_buffer.size() % DES_BLOCK_SIZE != 0)
        return false;
    auto iv = m_key->iv;
    QByteArray plain(m_buffer.size(), '\0');
    cbc_decrypt(&m_key->context, decryptBlocks, DES_BLOCK_SIZE, iv.data(), size_t(m_buffer.size()),
        bytes(plain), reinterpret_cast<const uint8_t *>(m_buffer.constData()));
    // The last byte gives the padding length, and each of the last that many bytes must equal it;
    // a plain text ending in 03 03 03 loses three bytes. On failure m_buffer keeps the cipher
    // text.
    const int padding = quint8(plain.back());
    bool ok = padding >= 1 && padding <= DES_BLOCK_SIZE;
    for (qsizetype i = plain.size() - padding; ok && i < plain.size(); ++i)
        ok = quint8(plain.at(i)) == padding;
    if (!ok) {
        plain.fill('\0');
        return false;
    }
    plain.chop(padding);
    m_buffer = plain;
    return true;
}

qsizetype DesCipher::bufferLength() const
{
    return m_buffer.size();
}

void DesCipher::setBufferLength(qsizetype length)
{
    const qsizetype old = m_buffer.size();
    m_buffer.resize(std::max<qsizetype>(length, 0));
    // QByteArray::resize leaves grown bytes uninitialized, so they are zeroed here to give the
    // documented 0.
    if (m_buffer.size() > old)
        std::memset(m_buffer.data() + old, 0, size_t(m_buffer.size() - old));
}

quint8 DesCipher::bufferByte(qsizetype index) const
{
    return index >= 0 && index < m_buffer.size() ? quint8(m_buffer.at(index)) : 0;
}

void DesCipher::setBufferByte(qsizetype index, quint8 value)
{
    if (index >= 0 && index < m_buffer.size())
        m_buffer[index] = char(value);
}
