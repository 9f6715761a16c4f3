#pragma once

#include <string>
#include <string_view>

namespace kr {

// Appends text to out with the characters that XML and HTML give meaning escaped (& < > "), so that it
// stands as plain text in an element or a quoted attribute.
void KRAppendXMLEscaped(std::string& out, std::string_view text);

} // namespace kr
