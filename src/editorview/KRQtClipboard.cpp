/*
 * Connects the editor's clipboard interface to the application's QClipboard, reading and writing
 * plain text as UTF-16 strings converted to and from QString.
 */
#include "editorview/KRQtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace kr {

bool KRQtClipboard::hasString() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

std::optional<std::u16string> KRQtClipboard::string() const {
    // A missing clipboard or one holding no text gives nullopt, not an empty string.
    if (!hasString()) return std::nullopt;
    return QGuiApplication::clipboard()->text().toStdU16String();
}

void KRQtClipboard::setString(std::u16string_view string) {
    QGuiApplication::clipboard()->setText(
        QString::fromUtf16(string.data(), static_cast<qsizetype>(string.size())));
}

} // namespace kr
