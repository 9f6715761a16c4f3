#pragma once

#include <QWidget>

class QStandardItemModel;

namespace kr {

class KRFileBrowserScreen;
class KRFileListView;

// The top of the file screens: where files can be, one row each. On Linux that is the documents folder on
// this device (no cloud container; servers join when remote connections come). Choosing it pushes the root
// file browser, whose fileChosen, itemWillChange and itemDidChange this screen passes on.
class KRLocationsScreen : public QWidget {
    Q_OBJECT
public:
    enum Location { Local = 0 };

    explicit KRLocationsScreen(QWidget* parent = nullptr);
    ~KRLocationsScreen() override;

    KRFileListView& listView() const { return *view_; }
    int rowCount() const;
    void chooseRow(int row);
    // The browser the local row pushes; none when there is no navigation stack.
    KRFileBrowserScreen* openDocuments();

signals:
    void fileChosen(const QString& path);
    void itemWillChange(const QString& path, QString* refusal);
    void itemDidChange(const QString& path, const QString& newPath);

private:
    QStandardItemModel* model_;
    KRFileListView* view_;
};

} // namespace kr
