/*
 * Lists the places where files can be kept, as a one-row item model in a file list view, and turns
 * a chosen row into a pushed file browser. The constructor fills the model and connects the view's
 * rowChosen to chooseRow. chooseRow maps the row to the Location enum and calls openDocuments,
 * which needs this screen to sit inside a navigation stack already. The browser's three signals
 * are connected straight to this screen's signals of the same names, so they pass through
 * unchanged.
 */
#include "screens/KRLocationsScreen.h"

#include "files/FileInformation.h"
#include "foundation/KRLocalizedStrings.h"
#include "screens/KRFileBrowserScreen.h"
#include "screens/KRFileIconPainter.h"
#include "screens/KRFileListModel.h"
#include "screens/KRFileListView.h"
#include "screens/KRNavigationStack.h"

#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kr {

KRLocationsScreen::KRLocationsScreen(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Quillomat"));
    model_ = new QStandardItemModel(this);
    // This is the model's first row, so its index is 0 and matches Local.
    auto* local = new QStandardItem(QString::fromStdString(KRLocalizedString("locations.local")));
    local->setData(static_cast<int>(KRFileIconPainter::Kind::LocalDevice), KRFileListModel::IconKindRole);
    local->setData(QString::fromStdString(FileInformation::documentsDirectory().string()), Qt::ToolTipRole);
    local->setData(true, KRFileListModel::DisclosureRole);
    local->setEditable(false);
    model_->appendRow(local);

    view_ = new KRFileListView(this);
    view_->setObjectName("locationsList");
    view_->setModel(model_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(view_, &KRFileListView::rowChosen, this, &KRLocationsScreen::chooseRow);
}

KRLocationsScreen::~KRLocationsScreen() = default;

int KRLocationsScreen::rowCount() const {
    return model_->rowCount();
}

void KRLocationsScreen::chooseRow(int row) {
    if (row == Local) openDocuments();
}

KRFileBrowserScreen* KRLocationsScreen::openDocuments() {
    KRNavigationStack* stack = KRNavigationStack::of(this);
    // With no stack among the ancestors, no browser is created and callers get null.
    if (!stack) return nullptr;
    auto* browser = new KRFileBrowserScreen;
    connect(browser, &KRFileBrowserScreen::fileChosen, this, &KRLocationsScreen::fileChosen);
    // Direct, so a listener here writes refusal before the browser's emit returns and reads it.
    connect(browser, &KRFileBrowserScreen::itemWillChange, this, &KRLocationsScreen::itemWillChange,
            Qt::DirectConnection);
    connect(browser, &KRFileBrowserScreen::itemDidChange, this, &KRLocationsScreen::itemDidChange);
    stack->push(browser);
    return browser;
}

} // namespace kr
