#include "files/KRStringEncoding.h"

#include <unicode/ucnv.h>

#include <map>

namespace kr {

namespace {

// A character-set code that has no classic number.
constexpr KRStringEncoding charSet(uint32_t code) {
    return 0x80000000u | code;
}

// The chooser's list: 84 character sets in order, of which VISCII has no name and is left out. Where ICU
// has no converter the entry stays, so files and settings naming it keep their value; reading in it then
// fails over to the next decoding step and writing falls back to UTF-8.
const std::vector<KRStringEncodingInfo> kList = {
    {KRUTF8StringEncoding, "Unicode (UTF-8)", "UTF-8"},
    {KRASCIIStringEncoding, "Western (ASCII)", "US-ASCII"},
    {KRISOLatin1StringEncoding, "Western (ISO Latin 1)", "ISO-8859-1"},
    {30, "Western (Mac OS Roman)", "macintosh"},
    {KRWindowsCP1252StringEncoding, "Western (Windows Latin 1, CP 1252)", "windows-1252"},
    {charSet(0x410), "Western (DOS Latin 1, CP 850)", "ibm-850"},
    {charSet(0x203), "Western (ISO Latin 3)", "ISO-8859-3"},
    {charSet(0x20F), "Western (ISO Latin 9)", "ISO-8859-15"},
    {charSet(0x400), "Latin-US (DOS, CP 437)", "ibm-437"},
    {charSet(0x20D), "Baltic (ISO Latin 7)", "ISO-8859-13"},
    {charSet(0x507), "Baltic (Windows)", "windows-1257"},
    {charSet(0x406), "Baltic (DOS)", "ibm-775"},
    {9, "Central European (ISO Latin 2)", "ISO-8859-2"},
    {charSet(0x204), "Central European (ISO Latin 4)", "ISO-8859-4"},
    {charSet(29), "Central European (Mac OS)", "x-mac-centraleurroman"},
    {15, "Central European (Windows Latin 2)", "windows-1250"},
    {charSet(0x412), "Central European (DOS Latin 2, CP 852)", "ibm-852"},
    {charSet(0xA02), "Cyrillic (KOI8-R)", "KOI8-R"},
    {charSet(0x205), "Cyrillic (ISO 8859-5)", "ISO-8859-5"},
    {charSet(7), "Cyrillic (Mac OS)", "x-mac-cyrillic"},
    {11, "Cyrillic (Windows, CP 1251)", "windows-1251"},
    {charSet(0x413), "Cyrillic (DOS)", "ibm-866"},
    {charSet(0x207), "Greek (ISO 8859-7)", "ISO-8859-7"},
    {charSet(6), "Greek (Mac OS)", "x-mac-greek"},
    {13, "Greek (Windows, CP 1253)", "windows-1253"},
    {charSet(0x405), "Greek (DOS)", "ibm-737"},
    {charSet(0x411), "Greek (DOS Greek 1)", "ibm-851"},
    {charSet(0x41C), "Greek (DOS Greek 2)", "ibm-869"},
    {charSet(0x20A), "Nordic (ISO Latin 6)", "ISO-8859-10"},
    {charSet(0x41A), "Nordic (DOS)", "ibm-865"},
    {charSet(0x20E), "Celtic (ISO Latin 8)", "ISO-8859-14"},
    {charSet(39), "Celtic (Mac OS)", ""},
    {charSet(0x210), "Romanian (ISO Latin 10)", ""},
    {charSet(38), "Romanian (Mac OS)", ""},
    {charSet(0x209), "Turkish (ISO Latin 5)", "ISO-8859-9"},
    {charSet(35), "Turkish (Mac OS)", "x-mac-turkish"},
    {14, "Turkish (Windows Latin 5)", "windows-1254"},
    {charSet(0x414), "Turkish (DOS)", "ibm-857"},
    {charSet(0xA01), "Japanese (Shift JIS)", "Shift_JIS"},
    {21, "Japanese (ISO 2022-JP)", "ISO-2022-JP"},
    {charSet(0x822), "Japanese (ISO 2022-JP-1)", "ISO-2022-JP-1"},
    {charSet(0x821), "Japanese (ISO 2022-JP-2)", "ISO-2022-JP-2"},
    {charSet(0x823), "Japanese (ISO 2022-JP-3)", ""},
    {KRJapaneseEUCStringEncoding, "Japanese (EUC)", "EUC-JP"},
    {charSet(1), "Japanese (Mac OS)", ""},
    {KRShiftJISStringEncoding, "Japanese (Windows, DOS)", "windows-31j"},
    {charSet(0x632), "Chinese (GB 18030)", "GB18030"},
    {charSet(0x830), "Chinese (ISO 2022-CN)", "ISO-2022-CN"},
    {charSet(0x831), "Chinese (ISO 2022-CN-EXT)", "ISO-2022-CN-EXT"},
    {charSet(0x930), "Simplified Chinese (GB 2312)", "GB2312"},
    {charSet(25), "Simplified Chinese (Mac OS)", ""},
    {charSet(0x421), "Simplified Chinese (Windows, DOS)", "windows-936"},
    {charSet(0xA03), "Traditional Chinese (Big 5)", "Big5"},
    {charSet(0xA06), "Traditional Chinese (Big 5 HKSCS)", "Big5-HKSCS"},
    {charSet(0x931), "Traditional Chinese (EUC)", "EUC-TW"},
    {charSet(2), "Traditional Chinese (Mac OS)", ""},
    {charSet(0x423), "Traditional Chinese (Windows, DOS)", "windows-950"},
    {charSet(0x940), "Korean (EUC)", "EUC-KR"},
    {charSet(3), "Korean (Mac OS)", ""},
    {charSet(0x510), "Korean (Windows Johab)", ""},
    {charSet(0x422), "Korean (Windows, DOS)", "windows-949"},
    {charSet(30), "Vietnamese (Mac OS)", ""},
    {charSet(0x508), "Vietnamese (Windows)", "windows-1258"},
    {charSet(0x20B), "Thai (ISO 8859-11)", "ISO-8859-11"},
    {charSet(21), "Thai (Mac OS)", ""},
    {charSet(0x41D), "Thai (Windows, DOS)", "windows-874"},
    {charSet(0x208), "Hebrew (ISO 8859-8)", "ISO-8859-8"},
    {charSet(5), "Hebrew (Mac OS)", ""},
    {charSet(0x505), "Hebrew (Windows)", "windows-1255"},
    {charSet(0x417), "Hebrew (DOS)", "ibm-862"},
    {charSet(0x206), "Arabic (ISO 8859-6)", "ISO-8859-6"},
    {charSet(4), "Arabic (Mac OS)", ""},
    {charSet(0x506), "Arabic (Windows)", "windows-1256"},
    {charSet(0x419), "Arabic (DOS)", "ibm-864"},
    {KRUnicodeStringEncoding, "Unicode (UTF-16)", "UTF-16"},
    {KRUTF16BigEndianStringEncoding, "Unicode (UTF-16BE)", "UTF-16BE"},
    {KRUTF16LittleEndianStringEncoding, "Unicode (UTF-16LE)", "UTF-16LE"},
    {KRUTF32StringEncoding, "Unicode (UTF-32)", "UTF-32"},
    {KRUTF32BigEndianStringEncoding, "Unicode (UTF-32BE)", "UTF-32BE"},
    {KRUTF32LittleEndianStringEncoding, "Unicode (UTF-32LE)", "UTF-32LE"},
    // ICU has no separate table for the US form; CP 037 is the same code page for the letters and digits.
    {charSet(0xC01), "Western (EBCDIC US)", "ibm-37"},
    {charSet(0xC02), "Western (EBCDIC Latin 1)", "ibm-37"},
    {KRNonLossyASCIIStringEncoding, "Non-lossy ASCII", ""},
};

// Named encodings that the chooser does not offer.
const std::vector<KRStringEncodingInfo> kUnlisted = {
    {charSet(0x04000100), "Unicode (UTF-7)", "UTF-7"},
};

// The name of the converter ICU opens for a name or alias; empty when it has none.
std::string converterName(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    std::string result;
    if (converter && U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING) {
        const char* opened = ucnv_getName(converter, &status);
        if (U_SUCCESS(status) && opened) result = opened;
    }
    if (converter) ucnv_close(converter);
    return result;
}

// ICU's converter name of each listed converter, so a declared name finds its entry whatever alias the
// file uses. The first entry of the list wins where two share a converter (Shift JIS and CP 932).
const std::map<std::string, KRStringEncoding>& encodingsByConverterName() {
    static const std::map<std::string, KRStringEncoding> table = [] {
        std::map<std::string, KRStringEncoding> result;
        for (const KRStringEncodingInfo& info : kList) {
            if (!*info.converter) continue;
            std::string name = converterName(info.converter);
            if (!name.empty()) result.emplace(std::move(name), info.encoding);
        }
        return result;
    }();
    return table;
}

} // namespace

const std::vector<KRStringEncodingInfo>& KRStringEncodingList() {
    return kList;
}

const KRStringEncodingInfo* KRStringEncodingLookup(KRStringEncoding encoding) {
    for (const auto* table : {&kList, &kUnlisted}) {
        for (const KRStringEncodingInfo& info : *table) {
            if (info.encoding == encoding) return &info;
        }
    }
    return nullptr;
}

std::optional<std::string> advancedLocalizedNameOfStringEncoding(KRStringEncoding encoding) {
    const KRStringEncodingInfo* info = KRStringEncodingLookup(encoding);
    if (!info) return std::nullopt;
    return std::string(info->name);
}

int fillEncodingDescriptionArray(std::vector<std::string>& descriptions,
                                 std::vector<KRStringEncoding>& values, KRStringEncoding encoding) {
    int index = -1;
    for (const KRStringEncodingInfo& info : kList) {
        if (info.encoding == encoding && index < 0) index = static_cast<int>(values.size());
        descriptions.emplace_back(info.name);
        values.push_back(info.encoding);
    }
    return index;
}

KRStringEncoding KRStringEncodingForIANACharSetName(std::string_view name) {
    // ICU would read an empty name as the default converter and options after a comma as settings, so
    // only plain names are asked about.
    if (name.empty() || name.size() > 64) return KRStringEncodingUnset;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == ':' || c == '+';
        if (!plain) return KRStringEncodingUnset;
    }
    const std::string canonical = converterName(std::string(name).c_str());
    if (canonical.empty()) return KRStringEncodingUnset;
    const auto& table = encodingsByConverterName();
    auto found = table.find(canonical);
    return found == table.end() ? KRStringEncodingUnset : found->second;
}

} // namespace kr
