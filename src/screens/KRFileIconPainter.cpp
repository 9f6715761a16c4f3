/*
 * Draws the file list icons as vector shapes. paint fits a square box into the given rect, derives
 * from it the inset sheet that every file kind shares, and hands them to the helpers for the
 * chosen Kind; the helpers reuse the colour constants below and set pen and brush themselves.
 * kindForIconName turns the files layer's icon name and zip flag into a Kind. paint saves the
 * painter state on entry and restores it at the end, so the caller gets back its own pen, brush,
 * font and render hints.
 */
#include "screens/KRFileIconPainter.h"

#include <QPainter>
#include <QPainterPath>

#include <string>

namespace kr {

namespace {

const QColor kFolderBack(0x5A, 0x9B, 0xE6);
const QColor kFolderFront(0x7C, 0xB4, 0xF2);
const QColor kPaper(0xFA, 0xFB, 0xFC);
const QColor kPaperEdge(0x9A, 0xA3, 0xB4);

// A sheet with its top right corner folded, the common body of every file icon.
void paintSheet(QPainter& painter, const QRectF& sheet) {
    // The fold takes 32% of the sheet's width along both edges of the corner: a sheet 20 wide
    // loses a 6.4 by 6.4 triangle at its top right, which the second path fills as the turned-over
    // flap.
    const qreal fold = sheet.width() * 0.32;
    QPainterPath outline;
    outline.moveTo(sheet.topLeft());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.bottomRight());
    outline.lineTo(sheet.bottomLeft());
    outline.closeSubpath();
    painter.setPen(QPen(kPaperEdge, 1.2));
    painter.setBrush(kPaper);
    painter.drawPath(outline);
    QPainterPath corner;
    corner.moveTo(sheet.right() - fold, sheet.top());
    corner.lineTo(sheet.right() - fold, sheet.top() + fold);
    corner.lineTo(sheet.right(), sheet.top() + fold);
    painter.setBrush(QColor(0xDD, 0xE2, 0xEA));
    painter.drawPath(corner);
}

void paintFolder(QPainter& painter, const QRectF& box, bool settings) {
    // The body spans 18% to 90% of the box's height; the tab rises 10% of the box's height above
    // the body and reaches the same distance into it.
    const QRectF body(box.left(), box.top() + box.height() * 0.18, box.width(), box.height() * 0.72);
    QPainterPath back;
    back.addRoundedRect(body, 3, 3);
    back.addRoundedRect(
        QRectF(body.left(), body.top() - box.height() * 0.1, body.width() * 0.42, box.height() * 0.2), 2.5,
        2.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kFolderBack);
    // QPainterPath fills with the odd-even rule by default, so the strip where tab and body
    // overlap would stay empty; simplified() merges both rounded rectangles into one outline
    // first.
    painter.drawPath(back.simplified());
    painter.setBrush(kFolderFront);
    painter.drawRoundedRect(
        QRectF(body.left(), body.top() + body.height() * 0.2, body.width(), body.height() * 0.8), 3, 3);
    if (!settings) return;
    // A small gear on the front.
    const QPointF centre(body.center().x(), body.top() + body.height() * 0.6);
    const qreal outer = body.height() * 0.27;
    painter.setBrush(Qt::white);
    // Eight bars 45 degrees apart, each running from 1.2 to 0.7 radii out; the disc drawn next
    // covers their inner part, leaving 0.2 radii of each tooth past its rim, and the smaller disc
    // in the front colour makes the hole.
    for (int tooth = 0; tooth < 8; ++tooth) {
        painter.save();
        painter.translate(centre);
        painter.rotate(tooth * 45.0);
        painter.drawRect(QRectF(-outer * 0.2, -outer * 1.2, outer * 0.4, outer * 0.5));
        painter.restore();
    }
    painter.drawEllipse(centre, outer, outer);
    painter.setBrush(kFolderFront);
    painter.drawEllipse(centre, outer * 0.42, outer * 0.42);
}

void paintLines(QPainter& painter, const QRectF& sheet, int count) {
    painter.setPen(QPen(QColor(0xB8, 0xC0, 0xCC), 1.2, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < count; ++line) {
        // With count 4 the lines sit at 42%, 55%, 68% and 81% of the sheet's height; odd lines
        // stop 35% short of the right edge and even ones 20%, so lengths alternate.
        const qreal y = sheet.top() + sheet.height() * (0.42 + 0.13 * line);
        const qreal right = sheet.right() - sheet.width() * (line % 2 ? 0.35 : 0.2);
        painter.drawLine(QPointF(sheet.left() + sheet.width() * 0.2, y), QPointF(right, y));
    }
}

void paintBadge(QPainter& painter, const QRectF& sheet, const QString& badge, const QColor& colour) {
    // The label starts 12% of the sheet's width left of the sheet, so it sticks out past its left
    // edge, and covers 64% to 90% of the sheet's height.
    const QRectF label(sheet.left() - sheet.width() * 0.12, sheet.bottom() - sheet.height() * 0.36,
                       sheet.width() * 1.0, sheet.height() * 0.26);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(label, 2.5, 2.5);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(6, int(label.height() * 0.72)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // At most four characters, upper-cased: "markdown" shows as MARK.
    painter.drawText(label, Qt::AlignCenter, badge.left(4).toUpper());
}

QColor badgeColour(const QString& badge) {
    // A stable colour per extension, from a small palette that reads on white and on dark rows.
    static const QColor palette[] = {QColor(0xE0, 0x6C, 0x3C), QColor(0x3C, 0x8D, 0xD8),
                                     QColor(0x4C, 0xA8, 0x5A), QColor(0x9C, 0x5C, 0xC8),
                                     QColor(0xD4, 0x9A, 0x1E), QColor(0x2E, 0xA0, 0xA0)};
    // The hash runs over the lowercased text with unsigned wraparound, so "HTML" and "html" share
    // a colour. For "md": 109, then 109 × 31 + 100 = 3479, and 3479 mod 6 = 5 picks the last
    // entry.
    uint hash = 0;
    for (QChar c : badge.toLower())
        hash = hash * 31 + c.unicode();
    return palette[hash % (sizeof palette / sizeof palette[0])];
}

} // namespace

KRFileIconPainter::Kind KRFileIconPainter::kindForIconName(const std::string& iconName, bool isZip) {
    // Folder names are tested before isZip, so a folder is never drawn as an archive; isZip in
    // turn wins over the text and image names, and any other name falls back to BinaryFile.
    if (iconName == "folder.png") return Kind::Folder;
    if (iconName == "folder_settings.png") return Kind::SettingsFolder;
    if (isZip) return Kind::ZipFile;
    if (iconName == "file_text.png") return Kind::TextFile;
    if (iconName == "file_image.png") return Kind::ImageFile;
    return Kind::BinaryFile;
}

void KRFileIconPainter::paint(QPainter& painter, const QRectF& rect, Kind kind, const QString& badge) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side keeps icons square: a 40 by 30 rect gives a 30 by 30 box with 5 spare on
    // each side, and a sheet inset 5.1 across and 1.2 down, 19.8 by 27.6.
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const QRectF sheet = box.adjusted(side * 0.17, side * 0.04, -side * 0.17, -side * 0.04);
    switch (kind) {
    case Kind::Folder:
    case Kind::SettingsFolder:
        paintFolder(painter, box.adjusted(0, side * 0.05, 0, -side * 0.05), kind == Kind::SettingsFolder);
        break;
    case Kind::TextFile:
        paintSheet(painter, sheet);
        // With a badge only two lines are drawn, ending at 55% of the sheet's height, clear of the
        // label from 64% down.
        paintLines(painter, sheet, badge.isEmpty() ? 4 : 2);
        if (!badge.isEmpty()) paintBadge(painter, sheet, badge, badgeColour(badge));
        break;
    case Kind::ImageFile: {
        paintSheet(painter, sheet);
        const QRectF picture = sheet.adjusted(sheet.width() * 0.14, sheet.height() * 0.38,
                                              -sheet.width() * 0.14, -sheet.height() * 0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xCF, 0xE6, 0xF7));
        painter.drawRect(picture);
        QPainterPath hills;
        hills.moveTo(picture.bottomLeft());
        hills.lineTo(picture.left() + picture.width() * 0.38, picture.top() + picture.height() * 0.35);
        hills.lineTo(picture.left() + picture.width() * 0.62, picture.top() + picture.height() * 0.7);
        hills.lineTo(picture.left() + picture.width() * 0.78, picture.top() + picture.height() * 0.5);
        hills.lineTo(picture.bottomRight());
        hills.closeSubpath();
        painter.setBrush(QColor(0x4C, 0xA8, 0x5A));
        painter.drawPath(hills);
        painter.setBrush(QColor(0xF2, 0xC1, 0x2E));
        painter.drawEllipse(
            QPointF(picture.right() - picture.width() * 0.22, picture.top() + picture.height() * 0.26),
            picture.height() * 0.13, picture.height() * 0.13);
        break;
    }
    case Kind::ZipFile: {
        paintSheet(painter, sheet);
        // A zipper down the top half and a label.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x6B, 0x74, 0x86));
        // The five teeth, one twelfth of the sheet's height apart, alternate between the step left
        // of the centre line and the step right of it, reaching about 44% down the sheet.
        const qreal step = sheet.height() / 12;
        for (int tooth = 0; tooth < 5; ++tooth) {
            const qreal x = sheet.center().x() - step * 0.5 + (tooth % 2 ? step * 0.5 : -step * 0.5);
            painter.drawRect(QRectF(x, sheet.top() + step * (tooth + 0.5), step, step * 0.8));
        }
        paintBadge(painter, sheet, QStringLiteral("zip"), QColor(0x6B, 0x74, 0x86));
        break;
    }
    case Kind::BinaryFile:
        paintSheet(painter, sheet);
        paintBadge(painter, sheet, badge.isEmpty() ? QStringLiteral("bin") : badge, QColor(0x9A, 0xA3, 0xB4));
        break;
    case Kind::LocalDevice: {
        // A tablet with a folder on its screen.
        const QRectF device = box.adjusted(side * 0.16, side * 0.04, -side * 0.16, -side * 0.04);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x3A, 0x42, 0x50));
        painter.drawRoundedRect(device, side * 0.1, side * 0.1);
        painter.setBrush(QColor(0xE8, 0xF1, 0xFB));
        const QRectF screen = device.adjusted(side * 0.06, side * 0.08, -side * 0.06, -side * 0.12);
        painter.drawRect(screen);
        paintFolder(painter,
                    screen.adjusted(screen.width() * 0.15, screen.height() * 0.25, -screen.width() * 0.15,
                                    -screen.height() * 0.25),
                    false);
        break;
    }
    }
    painter.restore();
}

} // namespace kr
