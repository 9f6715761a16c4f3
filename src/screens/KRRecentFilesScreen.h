#pragma once

#include <QWidget>

#include <filesystem>

namespace kr {

class KRFileListModel;
class KRFileListView;
class KRSettingsStore;

// The files last opened, most recent first, each with the folder it lies in. Choosing one emits fileChosen
// and goes back; a long press or the right button removes a row from the list (the file stays); "Clear"
// empties the list. Files that are gone, or are folders now, are left out without changing the stored list.
// The list is read again every time the screen shows.
class KRRecentFilesScreen : public QWidget {
    Q_OBJECT
public:
    // settings none: the standard store.
    explicit KRRecentFilesScreen(KRSettingsStore* settings = nullptr, QWidget* parent = nullptr);
    ~KRRecentFilesScreen() override;

    KRFileListModel& model() const { return *model_; }
    KRFileListView& listView() const { return *view_; }

    void refreshRecentFiles();
    void chooseRow(int row);
    void removeRow(int row);
    void clear();

signals:
    void fileChosen(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    KRSettingsStore* settings_;
    KRFileListModel* model_;
    KRFileListView* view_;
};

} // namespace kr
