// The XML and binary forms of KRPropertyListReader, read through libplist.

#include "foundation/KRPropertyListLimits.h"
#include "foundation/KRPropertyListReader.h"
#include "foundation/KRUTF8.h"

#include <plist/plist.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace kr {

namespace {

// Frees a whole libplist node tree with plist_free when the owning unique_ptr is destroyed.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(node); }
};
using PlistPointer = std::unique_ptr<void, PlistDeleter>;

// Releases what libplist gives the caller to own here, namely dictionary iterators and key
// strings, with std::free.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// Always returns nullopt, so each caller can return fail(...) directly.
std::optional<KRValue> fail(KRError* error, KRPropertyListErrorCode code, std::string description) {
    if (error) *error = {KRPropertyListErrorDomain, code, std::move(description)};
    return std::nullopt;
}

std::string isoDate(int32_t secondsSince2001) {
    // libplist counts from 2001-01-01, the epoch of the property-list format.
    std::time_t time = std::time_t(978307200) + secondsSince2001;
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// depth is bounded by the nesting checks that ran before libplist; the guard here only keeps this
// function safe on its own.
std::optional<KRValue> convert(plist_t node, int depth) {
    // The root is converted at depth 1; a nullopt here makes convertRoot report a nesting error.
    if (depth > KRPropertyListReader::maximumDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return KRValue(value != 0);
    }
    case PLIST_UINT: {
        // One node type holds both signed and unsigned integers; the 64 bits read as signed give back
        // every negative value, at the cost of unsigned values above 2^63.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // A node holding -1 returns its 64 bits as 0xFFFFFFFFFFFFFFFF, and the cast to int64_t
        // turns them back into -1.
        return KRValue(static_cast<int64_t>(value));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        // UIDs stay unsigned, so their full 64-bit range is kept.
        return KRValue(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return KRValue(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        // A null text pointer gives an empty string.
        return KRValue(KRSanitizedUTF8(text ? std::string_view(text, length) : std::string_view()));
    }
    case PLIST_DATE: {
        int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // The microseconds are dropped, and the date keeps whole seconds only.
        return KRValue(KRValue::Date{isoDate(seconds)});
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const uint8_t*>(bytes);
        // A null data pointer gives empty data rather than a range built from null.
        return KRValue(bytes ? KRValue::Data(begin, begin + length) : KRValue::Data());
    }
    case PLIST_ARRAY: {
        KRValue::Array array;
        uint32_t count = plist_array_get_size(node);
        array.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            plist_t item = plist_array_get_item(node, i);
            // Missing items are skipped, so the array can be shorter than count.
            if (!item) continue;
            std::optional<KRValue> value = convert(item, depth + 1);
            // A failure at any depth aborts the whole conversion.
            if (!value) return std::nullopt;
            array.push_back(std::move(*value));
        }
        return KRValue(std::move(array));
    }
    case PLIST_DICT: {
        KRValue::Dictionary dictionary;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        // The owner frees the iterator on every way out, including the early return when a nested
        // value fails.
        std::unique_ptr<void, FreeDeleter> iteratorOwner(iterator);
        while (iterator) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &key, &item);
            std::unique_ptr<char, FreeDeleter> keyOwner(key);
            // A null item marks the end of the dictionary; a null key alone only skips that entry.
            if (!item) break;
            if (!key) continue;
            std::optional<KRValue> value = convert(item, depth + 1);
            if (!value) return std::nullopt;
            // Keys are sanitized too; if two keys sanitize to the same text, the later one
            // replaces the earlier.
            dictionary.insert_or_assign(KRSanitizedUTF8(key), std::move(*value));
        }
        return KRValue(std::move(dictionary));
    }
    default:
        // Node types without a case become null values.
        return KRValue();
    }
}

std::optional<KRValue> convertRoot(plist_t root, const char* form, KRError* error) {
    // Taking ownership first frees the tree on every return; a null root means libplist could not
    // parse the input.
    PlistPointer owner(root);
    if (!root)
        return fail(error, KRPropertyListSyntaxError, std::string("not a valid ") + form + " property list");
    std::optional<KRValue> value = convert(root, 1);
    if (!value) {
        return fail(error, KRPropertyListNestingError, "arrays and dictionaries nested too deeply");
    }
    return value;
}

} // namespace

std::optional<KRValue> KRPropertyListReader::readXML(std::string_view bytes, KRError* error) {
    std::string storage;
    if (!KRDecodeUnicodeBytes(bytes, storage)) {
        return fail(error, KRPropertyListEncodingError, "UTF-16 text with an odd number of bytes");
    }
    // The size limit is checked before the limits scan, so that scan never walks oversized input.
    if (bytes.size() > maximumSize)
        return fail(error, KRPropertyListTooLargeError, "property list too large");
    if (!KRCheckXMLPropertyListLimits(bytes, maximumDepth, maximumObjects, error)) return std::nullopt;
    plist_t root = nullptr;
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    return convertRoot(root, "XML", error);
}

std::optional<KRValue> KRPropertyListReader::readBinary(std::string_view bytes, KRError* error) {
    if (bytes.size() > maximumSize)
        return fail(error, KRPropertyListTooLargeError, "property list too large");
    // The eight-byte signature is checked before the limits scan reads any binary structure.
    if (!bytes.starts_with("bplist00")) {
        return fail(error, KRPropertyListSyntaxError, "not a binary property list");
    }
    if (!KRCheckBinaryPropertyListLimits(bytes, maximumDepth, maximumObjects, error)) return std::nullopt;
    plist_t root = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    return convertRoot(root, "binary", error);
}

} // namespace kr
