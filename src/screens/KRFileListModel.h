#pragma once

#include <QAbstractListModel>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace kr {

class FileInformation;

// FileInformation::List, named here so that moc never reads the files layer's headers.
using KRFileList = std::vector<std::unique_ptr<FileInformation>>;

// The rows of a file list over FileInformation records, one row per record, drawn by KRFileRowDelegate.
// The model computes nothing until a row is asked for, so a folder of many thousand files shows at once.
class KRFileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // What the second line of a file row says.
    enum class Subtitle {
        Size,         // the file browser: the size, with the date at the right
        ParentFolder, // recent files: the folder it lies in, relative to the documents folder
    };

    enum Role {
        SubtitleRole = Qt::UserRole + 1, // QString
        DetailRole,                      // QString, right-aligned (the date)
        IconKindRole,                    // int, a KRFileIconPainter::Kind
        IconBadgeRole,                   // QString written on the icon (the extension)
        DimmedRole,                      // bool: a binary file other than an archive, drawn grey
        DisclosureRole,                  // bool: choosing the row opens a further list
        PathRole,                        // QString, the complete path
    };

    explicit KRFileListModel(Subtitle subtitle, QObject* parent = nullptr);
    ~KRFileListModel() override;

    // Replaces the whole list (the list is never changed piecemeal).
    void setFiles(KRFileList files);
    const KRFileList& files() const { return files_; }
    FileInformation* fileAt(int row) const;
    // The row of the record with that path, or none.
    std::optional<int> rowForPath(const std::filesystem::path& path) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    Subtitle subtitle_;
    KRFileList files_;
};

} // namespace kr
