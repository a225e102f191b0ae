// Reading a fuzzer's bytes as the values a target needs, front to back; once the bytes run
// out every read gives the empty or zero value, so a target never reads past its input.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t *data, std::size_t size)
        : m_data(reinterpret_cast<const char *>(data)), m_size(size)
    {
    }

    bool empty() const { return m_pos >= m_size; }
    std::uint8_t byte()
    {
        return empty() ? 0 : static_cast<std::uint8_t>(m_data[m_pos++]);
    }
    std::int64_t int64()
    {
        std::int64_t v = 0;
        const std::size_t n = std::min<std::size_t>(sizeof v, m_size - std::min(m_pos, m_size));
        std::memcpy(&v, m_data + m_pos, n);
        m_pos += n;
        return v;
    }
    double real()
    {
        const std::int64_t bits = int64();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // The bytes up to the next zero byte (which is skipped), or to the end.
    QByteArray piece()
    {
        const std::size_t start = std::min(m_pos, m_size);
        const void *zero = std::memchr(m_data + start, 0, m_size - start);
        const std::size_t end = zero ? static_cast<std::size_t>(static_cast<const char *>(zero) - m_data) : m_size;
        m_pos = zero ? end + 1 : m_size;
        return QByteArray(m_data + start, static_cast<qsizetype>(end - start));
    }
    QString text() { return QString::fromUtf8(piece()); }
    // Whatever is left.
    QByteArray rest()
    {
        const std::size_t start = std::min(m_pos, m_size);
        m_pos = m_size;
        return QByteArray(m_data + start, static_cast<qsizetype>(m_size - start));
    }

private:
    const char *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A fault the target found in what the code gave back: stops the run as a crash would.
#define FUZZ_CHECK(condition)                                                                           \
    do {                                                                                                \
        if (!(condition)) {                                                                             \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);   \
            std::abort();                                                                               \
        }                                                                                               \
    } while (false)
