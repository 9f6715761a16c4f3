#pragma once

#include "foundation/KRValue.h"

#include <optional>
#include <string>

namespace kr {

// A remote place a local file is linked to: the identifier of a remote connection and the file's path on
// it. A file has at most one link per connection.
class FILinkedConnection {
public:
    FILinkedConnection() = default;
    FILinkedConnection(std::string uuid, std::string remotePath)
        : uuid_(std::move(uuid)), remotePath_(std::move(remotePath)) {}
    static FILinkedConnection linkedConnectionWithUUID(std::string uuid, std::string remotePath) {
        return FILinkedConnection(std::move(uuid), std::move(remotePath));
    }

    const std::string& uuid() const { return uuid_; }
    void setUUID(std::string uuid) { uuid_ = std::move(uuid); }
    const std::string& remotePath() const { return remotePath_; }
    void setRemotePath(std::string remotePath) { remotePath_ = std::move(remotePath); }

    // The dictionary form, with the keys "uuid" and "remotePath"; reading needs both as texts.
    KRValue dictionaryRepresentation() const;
    static std::optional<FILinkedConnection> fromDictionary(const KRValue& dictionary);

    bool operator==(const FILinkedConnection&) const = default;

private:
    std::string uuid_;
    std::string remotePath_;
};

} // namespace kr
