// The parts of the registry store that do not depend on where the values live.

#include "platform/registry/Registry.h"

#include <QtEndian>

#include <cstring>

namespace velmora::registry {

QByteArray Registry::encodeFloat(double value)
{
    std::uint64_t bits = 0;
    // The double's bits are copied unchanged and stored least significant byte first whatever the
    // host order; 2.0 becomes 00,00,00,00,00,00,00,40.
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian(bits, bytes.data());
    return bytes;
}

bool Registry::decodeFloat(const QByteArray& bytes, double& value)
{
    // Any length but 8 fails and leaves `value` as it was.
    if (bytes.size() != 8)
        return false;
    const std::uint64_t bits = qFromLittleEndian<std::uint64_t>(bytes.constData());
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

double Registry::readFloat(const QString& name) const
{
    double value = 0.0;
    // Checking the type first makes a missing or non-binary value the same RegistryError as a
    // wrong length.
    if (dataType(name) != ValueType::Binary || !decodeFloat(readBinaryData(name), value))
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value;
}

void Registry::writeFloat(const QString& name, double value)
{
    writeBinaryData(name, encodeFloat(value));
}

} // namespace velmora::registry
