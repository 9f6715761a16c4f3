#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace kr::test {

// The logical window sizes screens are pictured at.
inline const QSize kPhoneSize(390, 760);
inline const QSize kTabletSize(1024, 768);

// Writes a picture of a shown screen as QUILLOMAT_SCREENSHOT_DIR/name.png when that variable is set
// (scripts/screenshots.sh sets it); otherwise does nothing, so the tests run without writing files.
inline void saveScreenPicture(QWidget& widget, const std::string& name) {
    const char* folder = std::getenv("QUILLOMAT_SCREENSHOT_DIR");
    if (!folder || !*folder) return;
    QCoreApplication::processEvents();
    QDir().mkpath(QString::fromUtf8(folder));
    widget.grab().save(QString::fromUtf8(folder) + "/" + QString::fromStdString(name) + ".png", "PNG");
}

} // namespace kr::test
