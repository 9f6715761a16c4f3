#pragma once

#include "screens/KRSheetDialog.h"

#include <filesystem>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace kr {

// Chooses the folder to move items into: the documents folder and the folders below it as a tree, each
// level read when it is opened, the current folder chosen at first. Done hands the chosen folder on.
class KRFolderChooserDialog : public KRSheetDialog {
    Q_OBJECT
public:
    using Operation = std::function<void(const std::filesystem::path& folder)>;

    KRFolderChooserDialog(QWidget* parent, const std::filesystem::path& root,
                          const std::filesystem::path& current, Operation operation);

    // Chooses folder when it is listed (opening the levels on the way); false when it is not.
    bool chooseFolder(const std::filesystem::path& folder);
    std::filesystem::path chosenFolder() const;
    void finish();

private:
    void fillChildren(QTreeWidgetItem* item);

    QTreeWidget* tree_;
    Operation operation_;
};

} // namespace kr
