/*
 * Shows the recently opened files in a KRFileListModel whose subtitle is the parent folder.
 * refreshRecentFiles reads the list again from RecentFilesList through settings_; this happens at
 * construction, on every show and after each change. removeRow and clear change the stored list
 * and then refresh. chooseRow returns to the previous screen and emits the file's full path.
 */
#include "screens/KRRecentFilesScreen.h"

#include "files/RecentFilesList.h"
#include "foundation/KRLocalizedStrings.h"
#include "screens/KRFileListModel.h"
#include "screens/KRFileListView.h"
#include "screens/KRNavigationStack.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

namespace kr {

namespace {

QString text(const char* key) {
    // Turns a localized string key into a QString for Qt widgets.
    return QString::fromStdString(KRLocalizedString(key));
}

} // namespace

KRRecentFilesScreen::KRRecentFilesScreen(KRSettingsStore* settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setWindowTitle(text("recentFiles.title"));
    model_ = new KRFileListModel(KRFileListModel::Subtitle::ParentFolder, this);
    view_ = new KRFileListView(this);
    view_->setObjectName("recentFilesList");
    view_->setModel(model_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(view_, &KRFileListView::rowChosen, this, &KRRecentFilesScreen::chooseRow);
    // Each request builds a menu that deletes itself when closed. The row is captured when the
    // menu opens, and removeRow looks it up again when the item is chosen.
    connect(view_, &KRFileListView::actionsRequested, this, [this](int row, QPoint position) {
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setStyleSheet("QMenu::item { padding: 12px 28px 12px 20px; }");
        menu->addAction(text("recentFiles.remove"), [this, row] { removeRow(row); });
        menu->popup(position);
    });
    // The clear action belongs to this widget's own action list, where the screen's container can
    // find it by its object name.
    QAction* clearAction = addAction(text("recentFiles.clear"));
    clearAction->setObjectName("clearAction");
    connect(clearAction, &QAction::triggered, this, &KRRecentFilesScreen::clear);
    refreshRecentFiles();
}

KRRecentFilesScreen::~KRRecentFilesScreen() = default;

void KRRecentFilesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshRecentFiles();
}

void KRRecentFilesScreen::refreshRecentFiles() {
    // settings_ may be null; the header says the standard store is used then.
    model_->setFiles(RecentFilesList::recentFiles(FileInformation::documentsDirectory(), settings_));
}

void KRRecentFilesScreen::chooseRow(int row) {
    FileInformation* file = model_->fileAt(row);
    // A row without a file does nothing and emits nothing.
    if (!file) return;
    const QString path = QString::fromStdString(file->completeFilePath().string());
    // Back to the editor, which then opens the file.
    if (KRNavigationStack* stack = KRNavigationStack::of(this); stack && stack->topScreen() == this)
        stack->pop();
    emit fileChosen(path);
}

void KRRecentFilesScreen::removeRow(int row) {
    FileInformation* file = model_->fileAt(row);
    if (!file) return;
    // The stored list holds paths relative to the documents folder, so the row's file is removed
    // by that form of its path.
    RecentFilesList::removeRecentFilePath(file->pathRelativeToDocumentDirectory(), settings_);
    refreshRecentFiles();
}

void KRRecentFilesScreen::clear() {
    // An empty list does not write to the settings.
    if (model_->rowCount() == 0) return;
    RecentFilesList::clear(settings_);
    refreshRecentFiles();
}

} // namespace kr
