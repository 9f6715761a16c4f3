/*
 * Shows a folder tree rooted at the given folder and fills it lazily. Each item keeps its path and
 * a filled flag in its own data roles. Expanding an item reads its subfolders once, through
 * fillChildren. chooseFolder walks a path level by level, opening and filling each level as it
 * goes. Done is enabled while an item is current; finish closes the dialog and then hands the
 * chosen path to the operation.
 */
#include "screens/KRFolderChooserDialog.h"

#include "files/FileInformation.h"
#include "foundation/KRLocalizedStrings.h"
#include "screens/KRFileIconPainter.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kr {

namespace {

// kPathRole holds the folder's path as a string; kFilledRole marks items whose subfolders have
// already been read.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kFilledRole = Qt::UserRole + 2;

// Painted once for the root; fillChildren passes the parent's icon down, so every item shares it.
QIcon folderIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    KRFileIconPainter::paint(painter, QRectF(0, 0, 64, 64), KRFileIconPainter::Kind::Folder);
    return QIcon(pixmap);
}

QTreeWidgetItem* folderItem(const std::filesystem::path& path, const QString& name, const QIcon& icon) {
    auto* item = new QTreeWidgetItem(QStringList(name));
    item->setData(0, kPathRole, QString::fromStdString(path.string()));
    item->setIcon(0, icon);
    // A height of 44 makes each row large enough to tap.
    item->setSizeHint(0, QSize(0, 44));
    // Whether it has subfolders is found out when it is opened.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

std::filesystem::path pathOf(const QTreeWidgetItem* item) {
    return std::filesystem::path(item->data(0, kPathRole).toString().toStdString());
}

} // namespace

KRFolderChooserDialog::KRFolderChooserDialog(QWidget* parent, const std::filesystem::path& root,
                                             const std::filesystem::path& current, Operation operation)
    : KRSheetDialog(parent, QString::fromStdString(KRLocalizedString("file.move"))),
      operation_(std::move(operation)) {
    setObjectName("folderChooserDialog");
    setDoneTitle(QString::fromStdString(KRLocalizedString("file.move")));
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setIconSize(QSize(28, 28));
    tree_->setIndentation(22);
    contentLayout()->addWidget(tree_);
    QTreeWidgetItem* top =
        folderItem(root, QString::fromStdString(KRLocalizedString("files.title")), folderIcon());
    tree_->addTopLevelItem(top);
    // Connected before the root is expanded, so expanding it fills the first level.
    connect(tree_, &QTreeWidget::itemExpanded, this, &KRFolderChooserDialog::fillChildren);
    top->setExpanded(true);
    // When current lies outside the tree or cannot be found, the root becomes the choice.
    if (!chooseFolder(current)) tree_->setCurrentItem(top);
    // Done is enabled only while some item is current.
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { doneButton()->setEnabled(item != nullptr); });
    connect(doneButton(), &QPushButton::clicked, this, &KRFolderChooserDialog::finish);
}

void KRFolderChooserDialog::fillChildren(QTreeWidgetItem* item) {
    // chooseFolder both expands an item, which emits itemExpanded, and calls this directly; the
    // flag makes whichever call comes second return here, so no child is added twice.
    if (item->data(0, kFilledRole).toBool()) return;
    item->setData(0, kFilledRole, true);
    const QIcon icon = item->icon(0);
    // When no array comes back, no children are added and the indicator is dropped below.
    if (auto folders = FileInformation::fileInformationArrayForDirectory(pathOf(item), true)) {
        for (const auto& folder : *folders)
            item->addChild(
                folderItem(folder->completeFilePath(), QString::fromStdString(folder->fileName()), icon));
    }
    if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

bool KRFolderChooserDialog::chooseFolder(const std::filesystem::path& folder) {
    QTreeWidgetItem* item = tree_->topLevelItem(0);
    const std::filesystem::path root = pathOf(item);
    // For example, root /docs with folder /docs/a/b gives a/b, /other gives ../other and is
    // refused, and /docs itself gives "." and chooses the root.
    const std::filesystem::path relative = folder.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..") return false;
    for (const auto& component : relative) {
        if (component == ".") continue;
        item->setExpanded(true);
        fillChildren(item);
        QTreeWidgetItem* next = nullptr;
        for (int index = 0; index < item->childCount() && !next; ++index)
            if (pathOf(item->child(index)).filename() == component) next = item->child(index);
        // A missing level stops the walk; the levels opened so far stay open.
        if (!next) return false;
        item = next;
    }
    tree_->setCurrentItem(item);
    return true;
}

std::filesystem::path KRFolderChooserDialog::chosenFolder() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    return item ? pathOf(item) : std::filesystem::path();
}

void KRFolderChooserDialog::finish() {
    if (!tree_->currentItem()) return;
    // The path is taken before accept(), and the operation runs only after the dialog has been
    // accepted.
    const std::filesystem::path folder = chosenFolder();
    accept();
    if (operation_) operation_(folder);
}

} // namespace kr
