/*
 * Lists one folder (the documents folder when none is given) and carries out the file operations
 * offered from the list: open, create, rename, copy, move, zip, unzip and delete. Subfolders open
 * as further screens pushed on the navigation stack, each forwarding fileChosen, itemWillChange
 * and itemDidChange to the screen that pushed it. Before an item is renamed, moved or deleted,
 * itemWillChange lets a listener refuse; itemDidChange then reports the item's path afterwards,
 * empty once deleted. The list is read again after each operation and, debounced, whenever the
 * watched folder changes; listing, zipping and unzipping run on worker threads with the result
 * handled on the main thread.
 */
#include "screens/KRFileBrowserScreen.h"

#include "aids/KRCodeEditorTemplates.h"
#include "aids/KRSnippetParser.h"
#include "files/FileInformation.h"
#include "files/KRFileCopy.h"
#include "files/KRFileCreation.h"
#include "files/KRFileDeletion.h"
#include "files/KRFileMove.h"
#include "files/KRFileNameRule.h"
#include "files/KRFileOperationError.h"
#include "files/KRUnzipArchive.h"
#include "files/KRZipArchive.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRLog.h"
#include "foundation/KRUTF8.h"
#include "screens/KRAlert.h"
#include "screens/KREmptyNote.h"
#include "screens/KRFileListModel.h"
#include "screens/KRFileListView.h"
#include "screens/KRFolderChooserDialog.h"
#include "screens/KRNameDialog.h"
#include "screens/KRNavigationStack.h"

#include <QAction>
#include <QApplication>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <memory>

namespace kr {

namespace fs = std::filesystem;

namespace {

// Changes on disk often come in bursts (a copy, an unpacked archive): list once they settle.
constexpr int kChangeSettleMilliseconds = 150;

QString text(const char* key) {
    return QString::fromStdString(KRLocalizedString(key));
}

std::string utf8(const QString& string) {
    return string.toUtf8().toStdString();
}

QString qPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// A name clash can come as the file layer's own code or as the system's EEXIST, and both choose
// the "exists" alert titles.
bool isNameTaken(const KRError& error) {
    return error.code == KRFileOperationNameTaken || error.code == EEXIST;
}

// The bar's "+", drawn so it matches the rows' icons.
QIcon addIcon() {
    // A transparent 48-pixel square with a round-capped cross through its centre, 28 pixels each
    // way.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2F, 0x7C, 0xF6), 4.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(24, 10), QPointF(24, 38));
    painter.drawLine(QPointF(10, 24), QPointF(38, 24));
    return QIcon(pixmap);
}

// Runs work on the shared worker threads and then done with its result on the main thread, unless the
// receiver is gone by then.
template <typename Result>
void runInBackground(QObject* receiver, std::function<Result()> work, std::function<void(Result&)> done) {
    // The QPointer turns null when the receiver is destroyed, which is how done is skipped for a
    // screen closed while the work ran.
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        // The result sits in a shared_ptr so the main-thread lambda can capture it and done can
        // take it by non-const reference and move out of it, as refreshFileList does with the
        // listing.
        auto result = std::make_shared<Result>(work());
        // Queued on qApp, which lives on the main thread, so done runs there, on the same thread
        // where the receiving widget can be destroyed, and the guard is checked at that point.
        QMetaObject::invokeMethod(
            qApp,
            [guard, result, done = std::move(done)] {
                if (guard) done(*result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

KRFileBrowserScreen::KRFileBrowserScreen(std::optional<fs::path> folder, QWidget* parent)
    : QWidget(parent), folder_(folder ? *folder : FileInformation::documentsDirectory()), root_(!folder) {
    setWindowTitle(root_ ? text("files.title") : QString::fromStdString(folder_.filename().string()));
    model_ = new KRFileListModel(KRFileListModel::Subtitle::Size, this);
    view_ = new KRFileListView(this);
    view_->setObjectName("fileList");
    view_->setModel(model_);
    // Extended selection lets several rows be picked for the move, zip and delete actions that
    // take a list.
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    emptyNote_ = new KREmptyNote(text("files.empty.title"), text("files.empty.hint"), this);
    emptyNote_->hide();
    // The note and the list share the layout; setFiles shows exactly one of them.
    layout->addWidget(emptyNote_);
    connect(view_, &KRFileListView::rowChosen, this, &KRFileBrowserScreen::chooseRow);
    connect(view_, &KRFileListView::actionsRequested, this, &KRFileBrowserScreen::showActions);

    QAction* add = addAction(addIcon(), text("newfile.title"));
    add->setObjectName("newItemAction");
    add->setToolTip(text("newfile.title"));
    connect(add, &QAction::triggered, this, &KRFileBrowserScreen::showNewItemForm);

    changeTimer_ = new QTimer(this);
    changeTimer_->setSingleShot(true);
    changeTimer_->setInterval(kChangeSettleMilliseconds);
    connect(changeTimer_, &QTimer::timeout, this, &KRFileBrowserScreen::refreshFileList);
    watcher_ = new QFileSystemWatcher(this);
    watcher_->addPath(qPath(folder_));
    // Each change on disk restarts the single-shot timer, so a burst of changes gives one listing
    // 150 ms after the last of them.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, changeTimer_, qOverload<>(&QTimer::start));

    // The first listing runs at once, so the screen is never shown empty while it waits for a
    // worker.
    refreshFileListSynchronously();
}

KRFileBrowserScreen::~KRFileBrowserScreen() = default;

void KRFileBrowserScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first showing has the list made with the screen; later ones catch up with what changed meanwhile.
    if (shownOnce_) refreshFileList();
    shownOnce_ = true;
}

void KRFileBrowserScreen::refreshFileListSynchronously() {
    // A folder that cannot be listed shows as empty, with the empty note.
    auto listing = FileInformation::fileInformationArrayForDirectory(folder_);
    setFiles(listing ? std::move(*listing) : FileInformation::List{});
}

void KRFileBrowserScreen::refreshFileList() {
    // Only one background listing runs at a time; a request during one sets listingWanted_, and
    // the finished listing starts one more, so changes made meanwhile are not missed and several
    // requests fold into one.
    if (listing_) {
        listingWanted_ = true;
        return;
    }
    listing_ = true;
    listingWanted_ = false;
    using Listing = std::optional<FileInformation::List>;
    runInBackground<Listing>(
        this, [folder = folder_] { return FileInformation::fileInformationArrayForDirectory(folder); },
        [this](Listing& listing) {
            // Cleared before setFiles, so a refresh asked for from a listRefreshed handler starts
            // a listing of its own instead of only being marked as wanted.
            listing_ = false;
            setFiles(listing ? std::move(*listing) : FileInformation::List{});
            if (listingWanted_) refreshFileList();
        });
}

void KRFileBrowserScreen::setFiles(KRFileList files) {
    // The selection survives a refresh by path.
    std::vector<fs::path> selected;
    // The old rows are read before the model changes and kept as paths, since rows shift when
    // files come and go.
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        if (FileInformation* file = model_->fileAt(index.row())) selected.push_back(file->completeFilePath());
    model_->setFiles(std::move(files));
    const bool empty = model_->rowCount() == 0;
    view_->setVisible(!empty);
    emptyNote_->setVisible(empty);
    for (const fs::path& path : selected)
        if (auto row = model_->rowForPath(path))
            view_->selectionModel()->select(model_->index(*row), QItemSelectionModel::Select);
    // An item made in the background (a new archive or an unzipped folder) is highlighted on the
    // first refresh whose list holds it; until then flashAfterRefresh_ stays set.
    if (flashAfterRefresh_ && model_->rowForPath(*flashAfterRefresh_)) {
        flashFileWithFilePath(*flashAfterRefresh_);
        flashAfterRefresh_.reset();
    }
    // A folder removed and made again is watched again.
    if (!watcher_->directories().contains(qPath(folder_))) watcher_->addPath(qPath(folder_));
    emit listRefreshed();
}

void KRFileBrowserScreen::flashFileWithFilePath(const fs::path& path) {
    // A path that is not in the list is ignored.
    const auto row = model_->rowForPath(path);
    if (!row) return;
    const QModelIndex index = model_->index(*row);
    view_->setCurrentIndex(index);
    view_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void KRFileBrowserScreen::chooseRow(int row) {
    FileInformation* file = model_->fileAt(row);
    if (!file) return;
    const fs::path path = file->completeFilePath();
    if (file->directory()) {
        pushBrowser(path);
    } else if (file->isZip() && KRZipArchive::isValidArchive(path)) {
        askToUnzip(path);
    } else {
        // The editor asks first when the file does not look like text.
        emit fileChosen(qPath(path));
    }
}

KRFileBrowserScreen* KRFileBrowserScreen::pushBrowser(const fs::path& folder) {
    // With no navigation stack above this screen nothing opens and nullptr is returned, which also
    // ends openHierarchyForFile.
    KRNavigationStack* stack = KRNavigationStack::of(this);
    if (!stack) return nullptr;
    auto* browser = new KRFileBrowserScreen(folder);
    connect(browser, &KRFileBrowserScreen::fileChosen, this, &KRFileBrowserScreen::fileChosen);
    // Direct, so a refusal that a listener writes through the forwarded pointer is in place when
    // the emit in mayChange returns.
    connect(browser, &KRFileBrowserScreen::itemWillChange, this, &KRFileBrowserScreen::itemWillChange,
            Qt::DirectConnection);
    connect(browser, &KRFileBrowserScreen::itemDidChange, this, &KRFileBrowserScreen::itemDidChange);
    stack->push(browser);
    return browser;
}

void KRFileBrowserScreen::openHierarchyForFile(const fs::path& file) {
    // Pushes one browser per folder between this one and the file's folder: with folder_ /docs and
    // file /docs/a/b/x.txt, relative is a/b, so screens for /docs/a and then /docs/a/b are pushed.
    const fs::path relative =
        file.lexically_normal().parent_path().lexically_relative(folder_.lexically_normal());
    // Empty means the paths cannot be related and a leading .. means the file lies outside this
    // folder; either way nothing opens. A file right in this folder gives ".", which the loop
    // skips.
    if (relative.empty() || *relative.begin() == "..") return;
    KRFileBrowserScreen* browser = this;
    fs::path reached = folder_;
    for (const fs::path& component : relative) {
        if (component == ".") continue;
        reached /= component;
        // Stops at the first part that is not a folder on disk or cannot be pushed, keeping the
        // screens pushed so far.
        if (!fs::is_directory(reached) || !(browser = browser->pushBrowser(reached))) return;
    }
}

// A row inside a selection of several stands for the whole selection; otherwise, including a row
// outside the selection, only that row.
KRFileBrowserScreen::Paths KRFileBrowserScreen::itemsForRow(int row) const {
    Paths items;
    const QModelIndexList selected = view_->selectionModel()->selectedRows();
    bool rowIsSelected = false;
    for (const QModelIndex& index : selected)
        rowIsSelected |= index.row() == row;
    if (rowIsSelected && selected.size() > 1) {
        // In list order, as the operations take them.
        std::vector<int> rows;
        for (const QModelIndex& index : selected)
            rows.push_back(index.row());
        // selectedRows follows the order of selecting, so the rows are sorted.
        std::sort(rows.begin(), rows.end());
        for (int selectedRow : rows)
            items.push_back(model_->fileAt(selectedRow)->completeFilePath());
    } else if (FileInformation* file = model_->fileAt(row)) {
        items.push_back(file->completeFilePath());
    }
    return items;
}

void KRFileBrowserScreen::showActions(int row, QPoint globalPosition) {
    FileInformation* file = model_->fileAt(row);
    if (!file) return;
    const Paths items = itemsForRow(row);
    const fs::path path = file->completeFilePath();
    auto* menu = new QMenu(this);
    menu->setObjectName("fileActions");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setTitle(QString::fromStdString(file->fileName()));
    const auto add = [menu](const char* key, std::function<void()> run) {
        QAction* action = menu->addAction(text(key), std::move(run));
        action->setObjectName(key);
        return action;
    };
    const QString count = QString::number(items.size());
    // One item gets the full menu; several get only the actions that take a list, with the count
    // in their titles.
    if (items.size() == 1) {
        // Folders have no Open entry; choosing the row pushes them instead.
        if (!file->directory()) add("file.open", [this, path] { emit fileChosen(qPath(path)); });
        if (file->isZip()) add("file.unzip", [this, path] { askToUnzip(path); });
        add("file.rename", [this, path] { showRenameForm(path, false); });
        add("file.copy", [this, path] { showRenameForm(path, true); });
        add("file.move", [this, items] { showMoveForm(items); });
        add("file.zip", [this, items] { zipItems(items); });
        menu->addSeparator();
        add("file.delete", [this, items] { askToDelete(items); });
    } else {
        add("file.move", [this, items] {
            showMoveForm(items);
        })->setText(QString::fromStdString(KRLocalizedFormat("file.move.several", {utf8(count)})));
        add("file.zip", [this, items] {
            zipItems(items);
        })->setText(QString::fromStdString(KRLocalizedFormat("file.zip.several", {utf8(count)})));
        menu->addSeparator();
        add("file.delete", [this, items] {
            askToDelete(items);
        })->setText(QString::fromStdString(KRLocalizedFormat("file.delete.several", {utf8(count)})));
    }
    // Rows of a menu a finger can hit.
    menu->setStyleSheet("QMenu::item { padding: 12px 28px 12px 20px; }");
    menu->popup(globalPosition);
}

bool KRFileBrowserScreen::mayChange(const fs::path& item, const char* failureTitleKey) {
    QString refusal;
    // A listener refuses by writing text into refusal; any non-empty text stops the change and
    // becomes the alert's message.
    emit itemWillChange(qPath(item), &refusal);
    if (refusal.isEmpty()) return true;
    KRAlert::showMessage(this, text(failureTitleKey), refusal);
    return false;
}

void KRFileBrowserScreen::showFailure(const char* titleKey, const KRError& error) {
    KRAlert::showMessage(this, text(titleKey), QString::fromStdString(error.description));
}

void KRFileBrowserScreen::showNewItemForm() {
    auto* form =
        new KRNewFileDialog(this, KRCodeEditorTemplates::templateCategories(),
                            [this](const KRNewFileDialog::Choice& choice) { return createItem(choice); });
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->open();
}

bool KRFileBrowserScreen::createItem(const KRNewFileDialog::Choice& choice) {
    const std::string name = utf8(choice.name);
    KRError error;
    if (choice.folder) {
        const auto made = KRCreateFolder(folder_, name, &error);
        if (!made) {
            showFailure(isNameTaken(error) ? "newfile.fileExistsTitle"
                                           : "newfile.directoryCreationFailedTitle",
                        error);
            return false;
        }
        refreshFileListSynchronously();
        // A new folder is highlighted but, unlike a new file, not opened.
        flashFileWithFilePath(*made);
        return true;
    }
    // A template's text starts the file; its fields are plain text there.
    std::string contents;
    if (choice.fileTemplate) {
        const std::u16string snippet = KRUTF8ToUTF16(choice.fileTemplate->snippet);
        // Parsed with an empty snippet environment.
        contents = KRUTF16ToUTF8(KRSnippetParser::parse(snippet, KRSnippetEnvironment{}).text());
    }
    const auto made = KRCreateFile(folder_, name, contents, &error);
    if (!made) {
        showFailure(isNameTaken(error) ? "newfile.fileExistsTitle" : "newfile.fileCreationFailedTitle",
                    error);
        return false;
    }
    refreshFileListSynchronously();
    flashFileWithFilePath(*made);
    // A new file opens in the editor at once.
    emit fileChosen(qPath(*made));
    return true;
}

void KRFileBrowserScreen::showRenameForm(const fs::path& item, bool copy) {
    // symlink_status, so a link to a folder gets the file titles.
    const bool folder = fs::is_directory(fs::symlink_status(item));
    const QString name = QString::fromStdString(item.filename().string());
    const char* titleKey = copy ? (folder ? "copy.directory.title" : "copy.title")
                                : (folder ? "rename.directory.title" : "rename.title");
    const char* labelKey = copy ? (folder ? "copy.directory" : "copy.filename")
                                : (folder ? "rename.directory" : "rename.filename");
    auto* form =
        new KRNameDialog(this, text(titleKey), text(labelKey), copy ? text("copy.prefix") + name : name, name,
                         [this, item, copy](const QString& newName) {
                             return copy ? copyItem(item, newName) : renameItem(item, newName);
                         });
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->open();
}

bool KRFileBrowserScreen::renameItem(const fs::path& item, const QString& newName) {
    const std::string name = utf8(newName);
    KRError error;
    // The same name needs nothing and counts as success.
    if (item.filename() == name) return true;
    // When the name fails the rule, listeners get neither itemWillChange nor itemDidChange.
    const bool announced = KRCheckFileName(name, &error);
    if (announced && !mayChange(item, "rename.fileRenameFailedTitle")) return false;
    const bool renamed = KRRenameItem(item, name, &error);
    // Sent after the attempt either way; on failure the new path equals the old one, so listeners
    // keep the item as it was.
    if (announced) emit itemDidChange(qPath(item), qPath(renamed ? item.parent_path() / name : item));
    // Refreshed before any alert, so the list behind it is current.
    refreshFileListSynchronously();
    if (!renamed) {
        showFailure(isNameTaken(error) ? "rename.fileExistsTitle" : "rename.fileRenameFailedTitle", error);
        return false;
    }
    flashFileWithFilePath(item.parent_path() / name);
    return true;
}

bool KRFileBrowserScreen::copyItem(const fs::path& item, const QString& newName) {
    const std::string name = utf8(newName);
    KRError error;
    // The name rule keeps the copy in this folder.
    bool copied = KRCheckFileName(name, &error) && KRCopyItem(item, item.parent_path() / name, &error);
    refreshFileListSynchronously();
    if (!copied) {
        showFailure(isNameTaken(error) ? "rename.fileExistsTitle" : "copy.fileCopyFailedTitle", error);
        return false;
    }
    flashFileWithFilePath(item.parent_path() / name);
    return true;
}

void KRFileBrowserScreen::showMoveForm(const Paths& items) {
    auto* form = new KRFolderChooserDialog(
        this, FileInformation::documentsDirectory(), folder_, [this, items](const fs::path& destination) {
            // After the form has gone, so an alert shows over the list.
            QTimer::singleShot(0, this, [this, items, destination] { moveItems(items, destination); });
        });
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->open();
}

bool KRFileBrowserScreen::moveItems(const Paths& items, const fs::path& destination) {
    bool succeeded = true;
    for (const fs::path& item : items) {
        // Moving a folder onto itself, or an item into the folder it is in, changes nothing.
        if (item == destination || item.parent_path() == destination) continue;
        // Stops at the first refusal or failure; items moved before it stay moved, and the list is
        // refreshed either way.
        if (!mayChange(item, "file.move.error.title")) {
            succeeded = false;
            break;
        }
        KRError error;
        const bool moved = KRMoveItem(item, destination / item.filename(), &error);
        emit itemDidChange(qPath(item), qPath(moved ? destination / item.filename() : item));
        if (!moved) {
            showFailure("file.move.error.title", error);
            succeeded = false;
            break;
        }
    }
    refreshFileListSynchronously();
    return succeeded;
}

void KRFileBrowserScreen::askToDelete(const Paths& items) {
    if (items.empty()) return;
    bool anyFolder = false;
    for (const fs::path& item : items)
        anyFolder |= fs::is_directory(fs::symlink_status(item));
    QString message;
    if (anyFolder)
        message = text("file.delete.directoryMessage");
    else if (items.size() == 1)
        message =
            QString::fromStdString(KRLocalizedFormat("file.delete.message", {items[0].filename().string()}));
    else
        message = QString::fromStdString(
            KRLocalizedFormat("file.delete.messageSeveral", {std::to_string(items.size())}));
    // Nothing is deleted until the alert is confirmed.
    KRAlert::ask(this, text("file.delete"), message, [this, items] { deleteItems(items); });
}

bool KRFileBrowserScreen::deleteItems(const Paths& items) {
    std::optional<KRError> firstFailure;
    for (const fs::path& item : items) {
        // A refusal ends at once, items before it already gone; mayChange has shown why.
        if (!mayChange(item, "file.delete.error.title")) {
            refreshFileListSynchronously();
            return false;
        }
        KRError error;
        const bool deleted = KRDeleteItem(item, &error);
        emit itemDidChange(qPath(item), deleted ? QString() : qPath(item));
        // Unlike a move, a failed deletion does not stop the rest; only the first failure is
        // shown.
        if (!deleted && !firstFailure) firstFailure = error;
    }
    refreshFileListSynchronously();
    if (firstFailure) showFailure("file.delete.error.title", *firstFailure);
    return !firstFailure;
}

void KRFileBrowserScreen::startBusy(const char* key, bool determinate) {
    // Only one progress dialog at a time: the previous one is removed first.
    endBusy();
    // Empty cancel text gives no cancel button; a maximum of 0 shows a busy bar with no
    // percentage, 100 a percentage.
    busy_ = new QProgressDialog(text(key), QString(), 0, determinate ? 100 : 0, this);
    busy_->setObjectName("busy");
    busy_->setWindowModality(Qt::WindowModal);
    // Appears only if the work lasts over 300 ms; with autoClose and autoReset off, reaching 100
    // neither hides nor resets it, so only endBusy removes it.
    busy_->setMinimumDuration(300);
    busy_->setAutoClose(false);
    busy_->setAutoReset(false);
    busy_->setValue(0);
}

void KRFileBrowserScreen::endBusy() {
    // busy_ is cleared at once and the QPointer held by unzip progress turns null when the
    // deferred deletion happens.
    if (busy_) busy_->deleteLater();
    busy_ = nullptr;
}

void KRFileBrowserScreen::zipItems(const Paths& items) {
    if (items.empty()) return;
    // The archive goes in this folder, under a name KRZipArchive derives from the folder and
    // items.
    const fs::path archive = folder_ / KRZipArchive::archiveNameForItems(folder_, items);
    startBusy("zip.zipping", false);
    using Result = std::optional<KRError>;
    runInBackground<Result>(
        this,
        [archive, items]() -> Result {
            KRError error;
            if (KRZipArchive::createArchive(archive, items, &error)) return std::nullopt;
            return error;
        },
        [this, archive](Result& failure) {
            endBusy();
            if (failure) {
                refreshFileListSynchronously();
                showFailure("zip.zipErrorTitle", *failure);
            } else {
                // Set before the refresh, so the new archive is highlighted in the list it appears
                // in.
                flashAfterRefresh_ = archive;
                refreshFileListSynchronously();
            }
            // operationFinished tells whether the archive was made.
            emit operationFinished(!failure);
        });
}

void KRFileBrowserScreen::askToUnzip(const fs::path& archive) {
    KRAlert::ask(this,
                 QString::fromStdString(KRLocalizedFormat("zip.unzipTitle", {archive.filename().string()})),
                 text("zip.unzipMessage"), [this, archive] { unzipArchive(archive); });
}

void KRFileBrowserScreen::unzipArchive(const fs::path& archive) {
    startBusy("zip.unzipping", true);
    QPointer<QProgressDialog> busy = busy_;
    KRUnzipArchive::Options options;
    // Posts each progress value to the main thread, and the QPointer drops values that come after
    // the dialog is gone; a fraction of 0.42 sets 42.
    options.progress = [busy](double fraction) {
        QMetaObject::invokeMethod(
            qApp,
            [busy, fraction] {
                if (busy) busy->setValue(static_cast<int>(fraction * 100));
            },
            Qt::QueuedConnection);
    };
    struct Result {
        std::optional<fs::path> folder;
        KRError error;
    };
    runInBackground<Result>(
        this,
        [archive, options] {
            Result result;
            result.folder = KRUnzipArchive::unzipArchive(archive, &result.error, options);
            if (!result.folder) KRLog("unzip error: %s", result.error.description.c_str());
            return result;
        },
        [this](Result& result) {
            endBusy();
            // The unzipped folder is highlighted once a refresh lists it; a failure shows its
            // alert after the list is read again.
            if (result.folder) flashAfterRefresh_ = *result.folder;
            refreshFileListSynchronously();
            if (!result.folder) showFailure("zip.unzipErrorTitle", result.error);
            emit operationFinished(result.folder.has_value());
        });
}

} // namespace kr
