/*
 * Builds XML property-list text by hand. xml writes the header and the plist element, then
 * appendValue walks the value recursively, one tab of indent per level. hasPropertyListForm
 * decides which values are left out at the top, in arrays and in dictionaries. Strings, dates and
 * keys pass through appendEscaped before KRAppendXMLEscaped.
 */
#include "foundation/KRPropertyListWriter.h"

#include "foundation/KRBase64.h"
#include "foundation/KRUTF8.h"
#include "foundation/KRXMLEscaping.h"

#include <cmath>
#include <cstdio>

namespace kr {

namespace {

// Null has no element in the format, and a non-finite real is left out as well, wherever either
// occurs.
bool hasPropertyListForm(const KRValue& value) {
    if (value.isNull()) return false;
    if (value.isReal()) return std::isfinite(*value.asDouble());
    return true;
}

// Well-formed UTF-8 without the control characters that XML 1.0 has no way to write, not even as references.
void appendEscaped(std::string& out, std::string_view text) {
    std::string allowed = KRSanitizedUTF8(text);
    // Drops C0 controls except tab, newline and carriage return, after sanitizing: "a\x01b"
    // becomes "ab".
    std::erase_if(allowed, [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
    });
    KRAppendXMLEscaped(out, allowed);
}

void appendIndent(std::string& out, int depth) {
    out.append(size_t(depth), '\t');
}

void appendValue(std::string& out, const KRValue& value, int depth) {
    appendIndent(out, depth);
    switch (value.type()) {
    case KRValue::Type::Null:
        break;
    case KRValue::Type::Boolean:
        out += *value.asBool() ? "<true/>\n" : "<false/>\n";
        return;
    case KRValue::Type::Integer:
        out += "<integer>" + std::to_string(*value.asInteger()) + "</integer>\n";
        return;
    case KRValue::Type::Real: {
        char buffer[40];
        // Seventeen significant digits are enough to read back the same double; 40 bytes hold that
        // text with its sign and exponent.
        std::snprintf(buffer, sizeof buffer, "%.17g", *value.asDouble());
        out += std::string("<real>") + buffer + "</real>\n";
        return;
    }
    case KRValue::Type::String:
        out += "<string>";
        appendEscaped(out, *value.asString());
        out += "</string>\n";
        return;
    case KRValue::Type::Date:
        out += "<date>";
        appendEscaped(out, value.asDate()->iso8601);
        out += "</date>\n";
        return;
    case KRValue::Type::Data:
        out += "<data>" + KRBase64Encode(*value.asData()) + "</data>\n";
        return;
    case KRValue::Type::Array:
        out += "<array>\n";
        for (const KRValue& element : *value.asArray()) {
            // An element without a form is skipped, so the written array can be shorter than the
            // value's.
            if (hasPropertyListForm(element)) appendValue(out, element, depth + 1);
        }
        appendIndent(out, depth);
        out += "</array>\n";
        return;
    case KRValue::Type::Dictionary:
        out += "<dict>\n";
        for (const auto& [key, element] : *value.asDictionary()) {
            // The key is skipped together with its value, so no <key> is left without an element
            // after it.
            if (!hasPropertyListForm(element)) continue;
            appendIndent(out, depth + 1);
            out += "<key>";
            appendEscaped(out, key);
            out += "</key>\n";
            appendValue(out, element, depth + 1);
        }
        appendIndent(out, depth);
        out += "</dict>\n";
        return;
    }
}

} // namespace

std::string KRPropertyListWriter::xml(const KRValue& value) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    if (hasPropertyListForm(value)) {
        appendValue(out, value, 0);
    } else {
        out += "<dict/>\n";
    }
    out += "</plist>\n";
    return out;
}

} // namespace kr
