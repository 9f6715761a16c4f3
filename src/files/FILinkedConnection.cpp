/*
 * Converts a link to and from its dictionary form; reading answers none unless both "uuid" and
 * "remotePath" hold text.
 */
#include "files/FILinkedConnection.h"

namespace kr {

KRValue FILinkedConnection::dictionaryRepresentation() const {
    return KRValue(KRValue::Dictionary{{"uuid", KRValue(uuid_)}, {"remotePath", KRValue(remotePath_)}});
}

std::optional<FILinkedConnection> FILinkedConnection::fromDictionary(const KRValue& dictionary) {
    const std::string* uuid = dictionary.stringForKey("uuid");
    const std::string* remotePath = dictionary.stringForKey("remotePath");
    if (!uuid || !remotePath) return std::nullopt;
    return FILinkedConnection(*uuid, *remotePath);
}

} // namespace kr
