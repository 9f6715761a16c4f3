/*
 * Escapes & < > and " byte by byte and copies every other byte unchanged, so UTF-8 passes through
 * intact. The apostrophe is not escaped.
 */
#include "foundation/KRXMLEscaping.h"

namespace kr {

void KRAppendXMLEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

} // namespace kr
