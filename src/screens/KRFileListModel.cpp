/*
 * Presents an owned list of FileInformation records as rows of a flat Qt list model. setFiles
 * swaps the whole list inside a model reset; data computes each role from the record only when
 * asked, and the Subtitle chosen at construction decides what SubtitleRole and DetailRole carry.
 */
#include "screens/KRFileListModel.h"

#include "files/FileInformation.h"
#include "files/RecentFilesList.h"
#include "screens/KRFileIconPainter.h"

namespace kr {

namespace {

// The user's own grammars, templates and themes live in this folder of the documents folder.
bool isSettingsFolder(const FileInformation& file) {
    // Only the folder of that name directly in the documents folder counts; a same-named folder
    // deeper down is an ordinary folder.
    return file.directory() && file.fileName() == "#Quillomat" &&
           file.completeFilePath().parent_path() == FileInformation::documentsDirectory();
}

} // namespace

KRFileListModel::KRFileListModel(Subtitle subtitle, QObject* parent)
    : QAbstractListModel(parent), subtitle_(subtitle) {}

KRFileListModel::~KRFileListModel() = default;

void KRFileListModel::setFiles(KRFileList files) {
    beginResetModel();
    files_ = std::move(files);
    endResetModel();
}

FileInformation* KRFileListModel::fileAt(int row) const {
    // Out-of-range rows, including the -1 of an invalid index, give nullptr, so data answers an
    // empty QVariant.
    if (row < 0 || row >= static_cast<int>(files_.size())) return nullptr;
    return files_[static_cast<size_t>(row)].get();
}

std::optional<int> KRFileListModel::rowForPath(const std::filesystem::path& path) const {
    // A linear scan returning the first record whose path equals path as given; paths are compared
    // without resolving them.
    for (size_t row = 0; row < files_.size(); ++row)
        if (files_[row]->completeFilePath() == path) return static_cast<int>(row);
    return std::nullopt;
}

int KRFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

QVariant KRFileListModel::data(const QModelIndex& index, int role) const {
    FileInformation* file = fileAt(index.row());
    if (!file) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return QString::fromStdString(file->fileName());
    case SubtitleRole:
        if (subtitle_ == Subtitle::ParentFolder)
            return QString::fromStdString(
                RecentFilesList::subtitleForRelativePath(file->pathRelativeToDocumentDirectory()));
        // In ParentFolder mode folders get the relative subtitle too; in Size mode they get an
        // empty string.
        return file->directory() ? QString() : QString::fromStdString(file->fileSizeString());
    case DetailRole:
        return subtitle_ == Subtitle::Size && !file->directory()
                   ? QString::fromStdString(file->fileModificationDateString())
                   : QString();
    case IconKindRole:
        if (isSettingsFolder(*file)) return static_cast<int>(KRFileIconPainter::Kind::SettingsFolder);
        return static_cast<int>(KRFileIconPainter::kindForIconName(file->fileIcon(), file->isZip()));
    case IconBadgeRole: {
        std::string extension =
            file->directory() ? std::string() : file->completeFilePath().extension().string();
        // extension() keeps the dot: "notes.html" gives ".html", passed on as "html".
        if (!extension.empty()) extension.erase(0, 1);
        return QString::fromStdString(extension);
    }
    case DimmedRole:
        // Archives are binary too but stay undimmed, since choosing them offers to unpack.
        return !file->directory() && !file->isZip() && file->isBinary();
    case DisclosureRole:
        return file->directory();
    case PathRole:
        return QString::fromStdString(file->completeFilePath().string());
    default:
        return {};
    }
}

} // namespace kr
