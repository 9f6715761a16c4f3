#pragma once

#include <QString>

class QPainter;
class QRectF;

namespace kr {

// The icons of the file lists, drawn with QPainter so they stay sharp at every scale and in dark themes.
class KRFileIconPainter {
public:
    enum class Kind {
        Folder,
        SettingsFolder, // "#Quillomat" in the documents folder: the user's grammars, templates, themes
        TextFile,
        ImageFile,
        ZipFile,
        BinaryFile,
        LocalDevice, // the locations screen's row for the documents folder
    };

    KRFileIconPainter() = delete;

    // The kind for a listed item: the files layer's icon name, with zip archives told apart.
    static Kind kindForIconName(const std::string& iconName, bool isZip);

    // Draws kind centred in rect; badge (an extension such as "html") is written on text files.
    static void paint(QPainter& painter, const QRectF& rect, Kind kind, const QString& badge = {});
};

} // namespace kr
