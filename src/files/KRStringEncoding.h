#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// Encodings are named by the platform numbering that stored settings and the document settings use:
// the classic small numbers for the common ones, and 0x80000000 plus the character-set code for the rest.
using KRStringEncoding = uint32_t;

inline constexpr KRStringEncoding KRStringEncodingNone = 0; // written as UTF-8
inline constexpr KRStringEncoding KRASCIIStringEncoding = 1;
inline constexpr KRStringEncoding KRJapaneseEUCStringEncoding = 3;
inline constexpr KRStringEncoding KRUTF8StringEncoding = 4;
inline constexpr KRStringEncoding KRISOLatin1StringEncoding = 5;
inline constexpr KRStringEncoding KRNonLossyASCIIStringEncoding = 7;
inline constexpr KRStringEncoding KRShiftJISStringEncoding = 8; // the Windows form, CP 932
inline constexpr KRStringEncoding KRUnicodeStringEncoding = 10; // UTF-16 with a byte-order mark
inline constexpr KRStringEncoding KRWindowsCP1252StringEncoding = 12;
inline constexpr KRStringEncoding KRUTF16BigEndianStringEncoding = 0x90000100;
inline constexpr KRStringEncoding KRUTF16LittleEndianStringEncoding = 0x94000100;
inline constexpr KRStringEncoding KRUTF32StringEncoding = 0x8c000100; // with a byte-order mark
inline constexpr KRStringEncoding KRUTF32BigEndianStringEncoding = 0x98000100;
inline constexpr KRStringEncoding KRUTF32LittleEndianStringEncoding = 0x9c000100;
inline constexpr KRStringEncoding KRStringEncodingUnset = 0xFFFFFFFF; // to be detected

// One encoding the system knows: its number, display name and the ICU converter that reads and writes
// it (empty where ICU has none, or where our own code does the work).
struct KRStringEncodingInfo {
    KRStringEncoding encoding;
    const char* name;
    const char* converter;
};

// The encodings offered to the user, in the order the chooser lists them (83 entries).
const std::vector<KRStringEncodingInfo>& KRStringEncodingList();

// What is known of one encoding (also the Unicode forms not in the list, such as UTF-7); none for an
// unknown number.
const KRStringEncodingInfo* KRStringEncodingLookup(KRStringEncoding encoding);

// The display name ("Unicode (UTF-8)", "Western (Windows Latin 1, CP 1252)"); none for an unknown number.
std::optional<std::string> advancedLocalizedNameOfStringEncoding(KRStringEncoding encoding);

// Fills the two arrays with the list's names and numbers; answers the index of encoding in them, or -1.
int fillEncodingDescriptionArray(std::vector<std::string>& descriptions,
                                 std::vector<KRStringEncoding>& values, KRStringEncoding encoding);

// The encoding of an IANA character-set name as files declare it ("iso-8859-1", "Shift_JIS", "utf-8"),
// compared as ICU compares names; KRStringEncodingUnset when the name is unknown or is no plain name.
KRStringEncoding KRStringEncodingForIANACharSetName(std::string_view name);

} // namespace kr
