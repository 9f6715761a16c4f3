#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

namespace kr {

// A debug rendering of a stored value: what operator<< prints, the pointee for pointers, else a marker.
template <typename T>
std::string KRValueDescription(const T& value) {
    if constexpr (requires(std::ostream & out) { out << value; }) {
        std::ostringstream out;
        out << std::boolalpha << value;
        return out.str();
    } else if constexpr (requires {
                             value.get();
                             *value;
                         }) {
        return value ? KRValueDescription(*value) : std::string("(null)");
    } else {
        return "<value>";
    }
}

// Equality of the containers that compare values: the same object, or equal values.
template <typename T>
bool KRDefaultIsEqual(const T& a, const T& b) {
    if constexpr (requires {
                      a.get();
                      *a == *b;
                  }) {
        return a == b || (a && b && *a == *b);
    } else {
        return a == b;
    }
}

} // namespace kr
