/*
 * Keeps recovery copies of documents in one folder, one file per document path, named by a hash of
 * that path. Each copy is a header line, one compact JSON line describing the path, encoding, line
 * ending, save time, reason and text length, then the UTF-16 text as bytes. write builds that
 * layout and replaces the file atomically, creating the folder first; read and entries decode it
 * through parse, which logs and skips any copy whose layout or length does not match. clear
 * removes the copy of one path.
 */
#include "files/KRRecoveryStore.h"

#include "foundation/KRAtomicFile.h"
#include "foundation/KRJSON.h"
#include "foundation/KRLog.h"
#include "foundation/KRPaths.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace kr {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "Quillomat recovery 1\n";
constexpr const char* kExtension = ".recovery";

// FNV-1a: a stable name for a path, the same in every run.
uint64_t hashOf(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string encodeText(const std::u16string& text) {
    // Each code unit becomes two bytes, low byte first, whatever the host's byte order: u'A'
    // (0x0041) becomes 0x41 0x00.
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return bytes;
}

std::u16string decodeText(std::string_view bytes) {
    // An odd trailing byte would be dropped by this division; parse refuses odd lengths before
    // decoding.
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return text;
}

// A copy's contents: the magic line, one line of JSON describing it, then the text's bytes.
std::optional<KRRecoveryEntry> parse(std::string_view contents, const fs::path& file) {
    auto damaged = [&](const char* why) -> std::optional<KRRecoveryEntry> {
        KRLog("recovery copy %s is damaged (%s) and is skipped", file.c_str(), why);
        return std::nullopt;
    };
    if (!contents.starts_with(kMagic)) return damaged("no header");
    contents.remove_prefix(kMagic.size());
    // write strips trailing line feeds from the JSON, so the first line feed after the header ends
    // the description.
    const size_t lineEnd = contents.find('\n');
    if (lineEnd == std::string_view::npos) return damaged("no description");
    KRError error;
    const std::optional<KRValue> description = KRJSON::read(contents.substr(0, lineEnd), &error);
    contents.remove_prefix(lineEnd + 1);
    if (!description || !description->isDictionary()) return damaged("unreadable description");
    const std::string* path = description->stringForKey("path");
    const std::optional<int64_t> textBytes = description->integerForKey("textBytes");
    // The declared length must equal the bytes left exactly, so a copy cut short or with extra
    // bytes is refused: textBytes 10 with 8 bytes left fails.
    if (!path || !textBytes || *textBytes < 0 || static_cast<uint64_t>(*textBytes) != contents.size() ||
        contents.size() % 2 != 0) {
        return damaged("wrong length");
    }
    KRRecoveryEntry entry;
    entry.documentPath = *path;
    entry.text = decodeText(contents);
    // Absent fields fall back to an unset encoding, line ending -1 (to be detected) and savedAt 0,
    // which sorts such a copy last in entries.
    entry.encoding =
        static_cast<KRStringEncoding>(description->integerForKey("encoding").value_or(KRStringEncodingUnset));
    entry.lineEndingType = static_cast<int32_t>(description->integerForKey("lineEndingType").value_or(-1));
    entry.savedAt = description->integerForKey("savedAt").value_or(0);
    if (const std::string* reason = description->stringForKey("reason")) entry.reason = *reason;
    return entry;
}

std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    // A file that cannot be opened gives none, which read answers the same way as no copy at all.
    if (!stream) return std::nullopt;
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

} // namespace

KRRecoveryStore::KRRecoveryStore(fs::path folder) : folder_(std::move(folder)) {}

fs::path KRRecoveryStore::defaultFolder() {
    return KRPaths::applicationSupportFolder() / "Recovery";
}

fs::path KRRecoveryStore::fileForDocument(const fs::path& documentPath) const {
    char name[32];
    // Sixteen zero-padded hex digits of the hash of the native path string; the same path always
    // maps to the same file, while two paths can collide, which read checks.
    std::snprintf(name, sizeof name, "%016" PRIx64, hashOf(documentPath.native()));
    return folder_ / (std::string(name) + kExtension);
}

bool KRRecoveryStore::write(const KRRecoveryEntry& entry, KRError* error) {
    const std::string text = encodeText(entry.text);
    KRValue::Dictionary description = {
        {"path", KRValue(entry.documentPath.string())},
        {"encoding", KRValue(static_cast<int64_t>(entry.encoding))},
        {"lineEndingType", KRValue(static_cast<int64_t>(entry.lineEndingType))},
        {"savedAt", KRValue(entry.savedAt)},
        {"reason", KRValue(entry.reason)},
        {"textBytes", KRValue(static_cast<int64_t>(text.size()))},
    };
    std::string contents(kMagic);
    std::string line = KRJSON::write(KRValue(std::move(description)), KRJSON::Layout::Compact);
    // Keeps the description on a single line, as parse requires.
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    contents += line;
    contents += '\n';
    contents += text;
    KRError failure;
    // The folder is made on the first write; failure holds the error of whichever step failed.
    if (KRPaths::ensureFolder(folder_, &failure) &&
        KRWriteFileAtomically(fileForDocument(entry.documentPath), contents, &failure)) {
        return true;
    }
    KRLog("recovery copy of %s not written: %s", entry.documentPath.c_str(), failure.description.c_str());
    if (error) *error = std::move(failure);
    return false;
}

std::optional<KRRecoveryEntry> KRRecoveryStore::read(const fs::path& documentPath) const {
    const fs::path file = fileForDocument(documentPath);
    const std::optional<std::string> contents = readFile(file);
    if (!contents) return std::nullopt;
    std::optional<KRRecoveryEntry> entry = parse(*contents, file);
    if (entry && entry->documentPath != documentPath) return std::nullopt; // another path of the same hash
    return entry;
}

std::vector<KRRecoveryEntry> KRRecoveryStore::entries() const {
    std::vector<KRRecoveryEntry> result;
    std::error_code code;
    // The error-code form gives no entries for a missing or unreadable folder instead of throwing.
    for (const auto& item : fs::directory_iterator(folder_, code)) {
        const fs::path& file = item.path();
        // Temporary files of a write cut short start with "." and are not copies.
        if (file.extension() != kExtension || file.filename().string().starts_with('.')) continue;
        if (std::optional<std::string> contents = readFile(file)) {
            if (std::optional<KRRecoveryEntry> entry = parse(*contents, file))
                result.push_back(std::move(*entry));
        }
    }
    // Newest first by savedAt; copies with equal times keep the order the folder listed them in.
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a.savedAt > b.savedAt; });
    return result;
}

bool KRRecoveryStore::clear(const fs::path& documentPath) {
    std::error_code code;
    // Removing a file that does not exist sets no error, so clear answers true when there was no
    // copy.
    fs::remove(fileForDocument(documentPath), code);
    if (code) KRLog("recovery copy of %s not removed: %s", documentPath.c_str(), code.message().c_str());
    return !code;
}

} // namespace kr
