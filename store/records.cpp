#include "store/records.h"

#include <QHashFunctions>

namespace {

// Adds one value to a running hash, in the order the fields are declared.
class HashBuilder {
public:
    explicit HashBuilder(size_t seed) : m_seed(seed) {}

    HashBuilder &add(int64_t value)
    {
        combine(qHash(static_cast<qint64>(value)));
        return *this;
    }
    HashBuilder &add(bool value)
    {
        combine(qHash(value));
        return *this;
    }
    // -0.0 and +0.0 compare equal, so they must hash alike.
    HashBuilder &add(double value)
    {
        combine(qHash(value == 0.0 ? 0.0 : value));
        return *this;
    }
    HashBuilder &add(const QString &value)
    {
        combine(qHash(value));
        return *this;
    }
    // An optional contributes whether it is present and, if so, its value,
    // so that "absent" and "present with 0" hash differently.
    HashBuilder &add(const std::optional<int64_t> &value)
    {
        add(value.has_value());
        if (value)
            add(*value);
        return *this;
    }

    size_t result() const { return m_seed; }

private:
    void combine(size_t valueHash)
    {
        m_seed ^= valueHash + 0x9e3779b9 + (m_seed << 6) + (m_seed >> 2);
    }

    size_t m_seed;
};

} // namespace

size_t qHash(const Seal &seal, size_t seed) noexcept
{
    return HashBuilder(seed)
        .add(seal.id)
        .add(seal.name)
        .add(seal.path)
        .add(seal.addedTime)
        .add(seal.width)
        .add(seal.height)
        .add(seal.batchSeal)
        .add(seal.randomRotation)
        .add(seal.randomPosition)
        .add(seal.leftMargin)
        .add(seal.topMargin)
        .add(seal.pageRange)
        .add(seal.printMode)
        .add(seal.certificateId)
        .add(seal.continuousBatchSeal)
        .add(seal.continuousTopMargin)
        .add(seal.continuousPageRange)
        .add(seal.continuousPrintMode)
        .add(seal.isDeleted)
        .add(seal.minPages)
        .add(seal.continuousMinPages)
        .add(seal.continuousPagesPerSeal)
        .add(seal.continuousFirstPageExtraWidth)
        .add(seal.sortOrder)
        .result();
}

size_t qHash(const PdfFile &file, size_t seed) noexcept
{
    // Equality of documents is by id alone, so the hash is too.
    return HashBuilder(seed).add(file.id).result();
}

size_t qHash(const SealedItem &item, size_t seed) noexcept
{
    return HashBuilder(seed)
        .add(item.id)
        .add(item.pdfPath)
        .add(item.sealId)
        .add(item.pageNumber)
        .add(item.xPercentage)
        .add(item.yPercentage)
        .add(item.rotation)
        .add(item.isContinuous)
        .add(item.startPage)
        .add(item.endPage)
        .add(item.addedTime)
        .result();
}

size_t qHash(const Certificate &certificate, size_t seed) noexcept
{
    return HashBuilder(seed)
        .add(certificate.id)
        .add(certificate.name)
        .add(certificate.path)
        .add(certificate.password)
        .add(certificate.addedTime)
        .add(certificate.isDefault)
        .result();
}
