#pragma once

#include <string>
#include <string_view>

namespace kr {

// A version 8 UUID (RFC 9562) computed from the text, so that rebuilt bundles and themes keep their
// identity: the same text always gives the same UUID.
std::string KRDeterministicUUID(std::string_view text);

} // namespace kr
