#pragma once

#include "screens/KRNewFileDialog.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;
class QProgressDialog;
class QTimer;

namespace kr {

class KRFileListModel;
class FileInformation;
struct KRError;
class KRFileListView;
class KREmptyNote;

// One level of the file browser: the items of a folder of the documents folder, folders first, sorted and
// filtered as the files layer lists them. A tap on a folder pushes its browser on the navigation stack; a
// tap on a file emits fileChosen (the editor opens it, asking first about binary files); a tap on a zip
// archive offers to unpack it. A long press, the right button or the menu key gives an item's actions:
// rename, duplicate, move, delete, zip and unzip; the bar's "+" makes a new file (from a template) or
// folder. Every operation goes through the files layer, which leaves source and target as they were when it
// fails; the screen then shows the reason in the user's words. The list follows changes on disk.
class KRFileBrowserScreen : public QWidget {
    Q_OBJECT
public:
    using Paths = std::vector<std::filesystem::path>;

    // folder none: the documents folder (the root browser).
    explicit KRFileBrowserScreen(std::optional<std::filesystem::path> folder = std::nullopt,
                                 QWidget* parent = nullptr);
    ~KRFileBrowserScreen() override;

    const std::filesystem::path& folder() const { return folder_; }
    bool isRoot() const { return root_; }
    KRFileListView& listView() const { return *view_; }
    const KREmptyNote& emptyNote() const { return *emptyNote_; }
    KRFileListModel& model() const { return *model_; }

    // Lists the folder now, on this thread.
    void refreshFileListSynchronously();
    // Lists the folder on a worker thread and shows the result when it comes; a request while one runs is
    // kept and run after it.
    void refreshFileList();

    // What a tap on a row does.
    void chooseRow(int row);
    // The items the actions apply to: the selected rows when row is one of them, else row alone.
    Paths itemsForRow(int row) const;
    // Scrolls to the item and selects it; nothing when it is not listed.
    void flashFileWithFilePath(const std::filesystem::path& path);
    // Pushes the browsers of the folders from this one down to the one holding file, without animation;
    // nothing for a file outside this browser's folder.
    void openHierarchyForFile(const std::filesystem::path& file);

    // The operations as the forms and menus run them. Each answers whether it succeeded; a failure has been
    // shown to the user, and the list is refreshed either way.
    bool createItem(const KRNewFileDialog::Choice& choice);
    bool renameItem(const std::filesystem::path& item, const QString& newName);
    bool copyItem(const std::filesystem::path& item, const QString& newName);
    bool moveItems(const Paths& items, const std::filesystem::path& destination);
    bool deleteItems(const Paths& items);
    // Zip and unzip run on a worker thread; operationFinished comes when they are done.
    void zipItems(const Paths& items);
    void unzipArchive(const std::filesystem::path& archive);

    // The forms and questions in front of the operations (shown without blocking).
    void showNewItemForm();
    void showActions(int row, QPoint globalPosition);
    void showRenameForm(const std::filesystem::path& item, bool copy);
    void showMoveForm(const Paths& items);
    void askToDelete(const Paths& items);
    void askToUnzip(const std::filesystem::path& archive);

signals:
    void fileChosen(const QString& path);
    // Before an item is renamed, moved or deleted: whoever has a file at or below it open closes it now,
    // or, when it cannot (its changes could not be written, it is still opening), says why in refusal and
    // the item is left as it is. Receivers are connected directly.
    void itemWillChange(const QString& path, QString* refusal);
    // After: where the item is now; empty when it is gone, path itself when the operation failed.
    void itemDidChange(const QString& path, const QString& newPath);
    void listRefreshed();
    void operationFinished(bool succeeded);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setFiles(std::vector<std::unique_ptr<FileInformation>> files);
    void showFailure(const char* titleKey, const KRError& error);
    // Announces the change of item; false, with the reason shown, when the open file keeps it as it is.
    bool mayChange(const std::filesystem::path& item, const char* failureTitleKey);
    KRFileBrowserScreen* pushBrowser(const std::filesystem::path& folder);
    void startBusy(const char* key, bool determinate);
    void endBusy();

    std::filesystem::path folder_;
    bool root_;
    KRFileListModel* model_;
    KRFileListView* view_;
    KREmptyNote* emptyNote_; // in place of the list while the folder is empty
    QFileSystemWatcher* watcher_;
    QTimer* changeTimer_;
    QProgressDialog* busy_ = nullptr;
    bool listing_ = false;
    bool listingWanted_ = false;
    bool shownOnce_ = false;
    std::optional<std::filesystem::path> flashAfterRefresh_;
};

} // namespace kr
