/*
 * Checks an XML or a binary property list against a nesting-depth limit and an object-count limit
 * without building any values, and reports the first violation or structural problem as a KRError.
 * The XML check scans the text for tags, counting opening tags and tracking array and dict
 * nesting. The binary check reads the trailer, validates the offset table, then walks the object
 * graph from the top object with an explicit stack. The walk counts depth and the size of the tree
 * as if every shared reference were copied. It also rejects cycles and dictionary keys that are
 * not NUL-free text.
 */
#include "foundation/KRPropertyListLimits.h"

#include "foundation/KRPropertyListReader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kr {

namespace {

// Sets the error only when the caller asked for one. It always returns false, so callers can
// return its result directly.
bool fail(KRError* error, KRPropertyListErrorCode code, std::string description) {
    if (error) *error = {KRPropertyListErrorDomain, code, std::move(description)};
    return false;
}

bool tooDeep(KRError* error, int maximumDepth) {
    return fail(error, KRPropertyListNestingError,
                "arrays and dictionaries nested deeper than " + std::to_string(maximumDepth) + " levels");
}

bool tooMany(KRError* error, size_t maximumObjects) {
    return fail(error, KRPropertyListTooLargeError,
                "more than " + std::to_string(maximumObjects) + " values");
}

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':' || c == '.';
}

// Whether text at position holds the element name, followed by something that ends a name.
bool hasName(std::string_view text, size_t position, std::string_view name) {
    // Clamping position keeps substr from throwing when the start is past the end.
    // hasName("<dictionary", 1, "dict") is false because 'i' continues the name.
    if (text.substr(std::min(position, text.size()), name.size()) != name) return false;
    size_t end = position + name.size();
    return end == text.size() || !isNameCharacter(text[end]);
}

// Reads size bytes, most significant first; up to 8 bytes fit. Example: bytes 0x01 0x02 give 258.
uint64_t bigEndian(const uint8_t* bytes, size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value = value << 8 | bytes[i];
    return value;
}

} // namespace

bool KRCheckXMLPropertyListLimits(std::string_view xml, int maximumDepth, size_t maximumObjects,
                                  KRError* error) {
    int depth = 0;
    size_t elements = 0;
    size_t i = 0;
    // Only '<' positions matter; the text between tags is never looked at.
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        std::string_view rest = xml.substr(i);
        // Skipped only when terminated: an unterminated one makes the parser fail anyway, and scanning on
        // counts every element the parser might still see.
        auto skipTo = [&](std::string_view opening, std::string_view closing) {
            if (!rest.starts_with(opening)) return false;
            size_t end = xml.find(closing, i + opening.size());
            if (end == std::string_view::npos) return false;
            i = end + closing.size();
            return true;
        };
        // Comments, CDATA sections and processing instructions are jumped over whole, so the
        // markup inside them is not counted.
        if (skipTo("<!--", "-->") || skipTo("<![CDATA[", "]]>") || skipTo("<?", "?>")) continue;

        if (rest.starts_with("</")) {
            // Only array and dict closings lower the depth, and never below zero. i then moves
            // past "</" to find the next '<'.
            if ((hasName(xml, i + 2, "array") || hasName(xml, i + 2, "dict")) && depth > 0) --depth;
            i += 2;
            continue;
        }
        // Every other '<' counts as one element, including key and string tags.
        if (++elements > maximumObjects) return tooMany(error, maximumObjects);
        if (hasName(xml, i + 1, "array") || hasName(xml, i + 1, "dict")) {
            size_t end = xml.find('>', i);
            // With no '>' the tag cannot be finished, so the scan stops and accepts.
            if (end == std::string_view::npos) break;
            // A self-closing array or dict adds no level. With maximumDepth 2, dict, array, dict
            // fails on the third opening.
            if (xml[end - 1] != '/' && ++depth > maximumDepth) return tooDeep(error, maximumDepth);
            i = end + 1;
            continue;
        }
        // Steps past the '<', so the next find starts after it.
        ++i;
    }
    return true;
}

bool KRCheckBinaryPropertyListLimits(std::string_view text, int maximumDepth, size_t maximumObjects,
                                     KRError* error) {
    auto malformed = [&](const char* what) {
        return fail(error, KRPropertyListSyntaxError, std::string("malformed binary property list: ") + what);
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    constexpr size_t headerSize = 8, trailerSize = 32;
    // The file needs the 8-byte header, the 32-byte trailer and at least one byte between them.
    if (size < headerSize + trailerSize + 1) return malformed("too short");

    const uint8_t* trailer = bytes + size - trailerSize;
    // The trailer holds the two byte sizes at offsets 6 and 7, followed by three 8-byte big-endian
    // numbers.
    const size_t offsetSize = trailer[6];
    const size_t referenceSize = trailer[7];
    const uint64_t objectCount = bigEndian(trailer + 8, 8);
    const uint64_t topObject = bigEndian(trailer + 16, 8);
    const uint64_t tableOffset = bigEndian(trailer + 24, 8);
    const size_t objectsEnd = size - trailerSize;
    if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8) {
        return malformed("bad integer sizes in the trailer");
    }
    if (tableOffset < headerSize || tableOffset >= objectsEnd)
        return malformed("offset table outside the file");
    // objectCount entries of offsetSize bytes must fit between tableOffset and the trailer;
    // dividing avoids overflow. For example, 100 bytes there with offsetSize 2 allow at most 50
    // objects.
    if (objectCount == 0 || objectCount > (objectsEnd - tableOffset) / offsetSize) {
        return malformed("offset table larger than the file");
    }
    if (objectCount > maximumObjects) return tooMany(error, maximumObjects);
    if (topObject >= objectCount) return malformed("top object outside the object table");

    // Where a container's references start and how many there are.
    struct Container {
        size_t start = 0;
        uint64_t count = 0;
        uint64_t keyCount = 0; // a dictionary's references start with its keys
    };
    enum class Kind { Scalar, Container, Malformed };
    // Reads an object's offset and marker byte. The high four bits give the kind, and only the
    // three container kinds have their reference lists measured. The low four bits are the count,
    // where 0xF means an integer object holding the count follows. Example: marker 0xD2 is a
    // dictionary of 2 pairs, with 4 references.
    auto inspect = [&](uint64_t index, Container* container) {
        uint64_t offset = bigEndian(bytes + tableOffset + index * offsetSize, offsetSize);
        // Objects must start after the header and before the offset table.
        if (offset < headerSize || offset >= tableOffset) return Kind::Malformed;
        uint8_t marker = bytes[offset];
        uint8_t kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD) return Kind::Scalar;
        uint64_t count = marker & 0x0F;
        size_t position = offset + 1;
        if (count == 0x0F) {
            // The count follows as an integer object: marker 0x1n, then 2^n big-endian bytes.
            if (position >= tableOffset || (bytes[position] >> 4) != 0x1 || (bytes[position] & 0x0F) > 3) {
                return Kind::Malformed;
            }
            size_t countSize = size_t(1) << (bytes[position] & 0x0F);
            // position < tableOffset was checked, so this subtraction cannot wrap.
            if (tableOffset - position - 1 < countSize) return Kind::Malformed;
            count = bigEndian(bytes + position + 1, countSize);
            position += 1 + countSize;
        }
        uint64_t keyCount = 0;
        if (kind == 0xD) {
            // Guards the doubling below against wraparound.
            if (count > UINT64_MAX / 2) return Kind::Malformed;
            keyCount = count;
            count *= 2; // the keys, then the values
        }
        // All references must fit before the offset table; dividing avoids overflow.
        if (count > (tableOffset - position) / referenceSize) return Kind::Malformed;
        *container = {position, count, keyCount};
        return Kind::Container;
    };

    // A dictionary key must be text without NUL characters: libplist turns whatever a key refers to into
    // a key and stops the program (an assertion) on one whose length disagrees with its C string.
    std::vector<uint8_t> keyChecked(objectCount, 0);
    // Only successes are cached in keyChecked, so a key shared by many dictionaries is scanned
    // once; any failure ends the walk anyway.
    auto isUsableKey = [&](uint64_t index) {
        if (keyChecked[index]) return true;
        uint64_t offset = bigEndian(bytes + tableOffset + index * offsetSize, offsetSize);
        if (offset < headerSize || offset >= tableOffset) return false;
        uint8_t kind = bytes[offset] >> 4;
        if (kind != 0x5 && kind != 0x6) return false; // ASCII or UTF-16 text
        uint64_t length = bytes[offset] & 0x0F;
        size_t position = offset + 1;
        if (length == 0x0F) {
            if (position >= tableOffset || (bytes[position] >> 4) != 0x1 || (bytes[position] & 0x0F) > 3) {
                return false;
            }
            size_t lengthSize = size_t(1) << (bytes[position] & 0x0F);
            if (tableOffset - position - 1 < lengthSize) return false;
            length = bigEndian(bytes + position + 1, lengthSize);
            position += 1 + lengthSize;
        }
        const size_t unit = kind == 0x6 ? 2 : 1;
        if (length > (tableOffset - position) / unit) return false;
        // A character is NUL only when all its bytes are zero: one byte for ASCII, two for UTF-16.
        for (uint64_t i = 0; i < length; ++i) {
            const uint8_t* character = bytes + position + i * unit;
            if (character[0] == 0 && (unit == 1 || character[1] == 0)) return false;
        }
        keyChecked[index] = 1;
        return true;
    };

    // Depth-first walk with an explicit stack. For every finished object it keeps the levels of
    // containers at and below it and the size of its expanded tree, so a shared object is walked once.
    constexpr uint16_t unvisited = 0, onPath = 0xFFFF;
    // onPath marks a container whose frame is still on the stack. expanded holds a finished
    // object's tree size, counting a shared object once for each reference to it.
    std::vector<uint16_t> mark(objectCount, unvisited); // otherwise 1 + levels
    std::vector<uint32_t> expanded(objectCount, 0);
    struct Frame {
        uint64_t object;
        Container container;
        uint64_t next = 0;
        // Both start at 1: the container counts as one level and one object itself.
        uint16_t levels = 1;
        uint64_t expanded = 1;
    };
    std::vector<Frame> stack;

    // Answers false when the object cannot be entered; a scalar is finished at once.
    auto enter = [&](uint64_t index) {
        Container container;
        switch (inspect(index, &container)) {
        case Kind::Malformed:
            return malformed("object outside the file");
        case Kind::Scalar:
            mark[index] = 1;
            expanded[index] = 1;
            return true;
        case Kind::Container:
            break;
        }
        // stack.size() is the number of containers open above this one. With maximumDepth 2, a
        // third nested container is refused.
        if (static_cast<int>(stack.size()) >= maximumDepth) return tooDeep(error, maximumDepth);
        mark[index] = onPath;
        stack.push_back({index, container});
        return true;
    };

    if (!enter(topObject)) return false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // All references are done: the object's results are recorded and folded into its parent,
        // if there is one.
        if (frame.next == frame.container.count) {
            mark[frame.object] = static_cast<uint16_t>(frame.levels + 1);
            expanded[frame.object] = static_cast<uint32_t>(frame.expanded);
            Frame finished = frame;
            stack.pop_back();
            if (!stack.empty()) {
                Frame& parent = stack.back();
                // Example: a finished child with 2 levels gives its parent at least 3.
                parent.levels = std::max<uint16_t>(parent.levels, finished.levels + 1);
                parent.expanded += finished.expanded;
                if (parent.expanded > maximumObjects) return tooMany(error, maximumObjects);
            }
            continue;
        }
        uint64_t child = bigEndian(bytes + frame.container.start + frame.next * referenceSize, referenceSize);
        bool isKey = frame.next < frame.container.keyCount;
        ++frame.next;
        if (child >= objectCount) return malformed("reference outside the object table");
        if (isKey && !isUsableKey(child)) return malformed("a dictionary key that is not text");
        // A child still on the stack is an ancestor, and entering it would loop for ever.
        if (mark[child] == onPath) return malformed("a container contains itself");
        if (mark[child] == unvisited) {
            if (!enter(child)) return false;
            if (mark[child] == onPath) continue; // a container: its frame is on top now
        }
        // A finished object: a scalar just now, or one met before through another reference.
        uint16_t levels = mark[child] - 1;
        // A finished shared object brings its own levels on top of the current stack. Three open
        // frames plus a 2-level child exceed a maximumDepth of 4.
        if (static_cast<int>(stack.size()) + levels > maximumDepth) return tooDeep(error, maximumDepth);
        // The top frame is fetched again because push_back inside enter may have moved the stack's
        // frames.
        Frame& parent = stack.back();
        parent.levels = std::max<uint16_t>(parent.levels, levels + 1);
        // A shared child adds its whole expanded size at each reference. An array that refers
        // twice to the same large array counts it twice.
        parent.expanded += expanded[child];
        if (parent.expanded > maximumObjects) return tooMany(error, maximumObjects);
    }
    return true;
}

} // namespace kr
