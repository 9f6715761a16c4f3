/*
 * Walks the recovery store's entries in the order entries() gives and stops at the first one the
 * user accepts. Copies equal to their file, and declined ones, are cleared. For an accepted copy
 * the file is opened, and when the screen reports it loaded, the whole text is replaced by the
 * copy and marked modified. Returns true only in that case.
 */
#include "app/KRRecoveryOffer.h"

#include "app/KRApplicationWindow.h"
#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "files/KRRecoveryStore.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRLog.h"
#include "screens/KREditorScreen.h"

#include <QDateTime>
#include <QFile>

#include <fstream>
#include <memory>

namespace kr {

namespace {

namespace fs = std::filesystem;

QString localized(std::string_view key, std::initializer_list<std::string_view> arguments = {}) {
    return QString::fromStdString(KRLocalizedFormat(key, arguments));
}

// The file as UTF-8 text with LF line ends, or none when it cannot be read.
std::optional<std::u16string> fileText(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    // CRLF is replaced before lone CR, so "a\r\nb\rc" becomes "a\nb\nc" and line-ending style does
    // not make file and copy differ.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return text.toStdU16String();
}

} // namespace

bool offerRecoveredText(KRApplicationWindow& window, KRRecoveryStore& store, const KRQuestion& ask) {
    for (const KRRecoveryEntry& entry : store.entries()) {
        const fs::path& path = entry.documentPath;
        // An unreadable file gives none, which never equals the copy's text, so the user is asked
        // about it.
        if (fileText(path) == entry.text) {
            store.clear(path);
            continue;
        }
        const std::string name = path.filename().string();
        // Shown in local time, to the minute.
        const std::string when = QDateTime::fromSecsSinceEpoch(entry.savedAt)
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                     .toStdString();
        if (!ask(localized("recovery.offer.title"), localized("recovery.offer.message", {name, when}))) {
            store.clear(path);
            continue;
        }
        std::error_code error;
        // An error from exists counts as missing, so the file is made again.
        if (!fs::exists(path, error)) {
            // Made again to hold the text; a folder that is gone too leaves the copy for another start.
            std::ofstream created(path, std::ios::binary);
            if (!created) {
                KRLog("cannot make %s again for its recovered text", path.c_str());
                // The copy is not cleared here, and the next entry is tried.
                continue;
            }
        }
        KREditorScreen& screen = window.editorScreen();
        // The connection lives in a shared_ptr the lambda captures, so the lambda can disconnect
        // itself and acts on the first fileLoaded only.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            &screen, &KREditorScreen::fileLoaded, &screen, [&screen, connection, text = entry.text] {
                QObject::disconnect(*connection);
                KRCodeEditorContentModel& model = screen.editorView().editorContentView()->model();
                const uint32_t length = model.textLength() - 1;
                model.rawReplaceRange(KRRange{0, length}, text, false);
                model.setModified(true);
            });
        // The connection is made before openFile, so a load that finishes within this call is not
        // missed.
        window.openFile(path);
        // One entry is restored per start; the rest stay in the store.
        return true;
    }
    return false;
}

} // namespace kr
