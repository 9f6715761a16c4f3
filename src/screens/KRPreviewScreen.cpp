/*
 * Shows a file's preview in a web view, with back, forward, an address field and a local/remote
 * switch. It uses a private profile whose scheme handler, request interceptor and page rules
 * confine what pages can reach. loadLocalOrRemotePreview is the central step: it asks
 * PreviewSource what the file wants shown, checks the matching mode button, and loads either a
 * checked remote address or a preview URL of the local file, generating an HTML page first for
 * Markdown. It runs on each non-spontaneous show, on a mode tap and on a committed address. Load
 * and URL signals then refresh the address, buttons and title, and remove the generated page once
 * it has been read.
 */
#include "screens/KRPreviewScreen.h"

#include "files/FileInformation.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRLog.h"
#include "preview/PreviewAddressField.h"
#include "preview/PreviewSource.h"
#include "preview/PreviewURL.h"
#include "screens/KRNavigationStack.h"
#include "screens/KRPreviewPage.h"
#include "screens/KRPreviewRequestInterceptor.h"
#include "screens/KRPreviewSchemeHandler.h"
#include "syntax/KRSyntaxDefinitionCollection.h"

#include <QAction>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace kr {

namespace {

QString text(std::string_view key) {
    return QString::fromStdString(KRLocalizedStrings::shared().localizedString(key));
}

QToolButton* toolbarButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setMinimumSize(KRNavigationStack::kMinimumTouchSize, KRNavigationStack::kMinimumTouchSize);
    // Taps on these buttons leave the focus where it was, on the page or in the field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Remote mode loads only what a user can have meant as a web address.
bool isLoadableRemoteAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // ftp or file addresses and URLs that fail to parse are refused; about:blank is allowed only
    // as that exact text.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             url.toString() == QLatin1String("about:blank"));
}

// Whether url is the "preview" URL of file.
bool samePreviewPath(const QUrl& url, const std::filesystem::path& file) {
    // Only file names are compared, after the query is dropped, so same-named pages in different
    // folders count as the same.
    const std::optional<std::string> path =
        PreviewURL::decodedPath(url.toString(QUrl::FullyEncoded | QUrl::RemoveQuery).toStdString());
    return path && std::filesystem::path(*path).filename() == file.filename();
}

void inform(QWidget* parent, const QString& title, const QString& message) {
    // Shown with open(), so the call returns at once; the box deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->button(QMessageBox::Ok)->setText(text("OK"));
    box->open();
}

} // namespace

KRPreviewScreen::KRPreviewScreen(std::unique_ptr<FileInformation> file, QWidget* parent)
    : QWidget(parent), file_(std::move(file)), documents_(FileInformation::documentsDirectory()) {
    setWindowTitle(text("preview.untitled"));
    // A profile of its own: nothing of the pages is kept on disk, and its "preview" scheme serves this
    // documents folder only.
    profile_ = new QWebEngineProfile(this);
    // Owned by the profile, as is the interceptor, so both are deleted with it.
    handler_ = new KRPreviewSchemeHandler(documents_, profile_);
    profile_->installUrlSchemeHandler(QByteArray(PreviewURL::scheme.data(), PreviewURL::scheme.size()),
                                      handler_);
    profile_->setUrlRequestInterceptor(new KRPreviewRequestInterceptor(profile_));
    QWebEngineSettings* settings = profile_->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);

    view_ = new QWebEngineView(this);
    // The page asks isRemoteMode each time it decides a navigation, so a mode change applies at
    // once. Because the page is parented to view_, deleting view_ in the destructor also deletes
    // the page.
    webPage_ = new KRPreviewPage(
        profile_, [this] { return isRemoteMode(); }, view_);
    view_->setPage(webPage_);

    back_ = toolbarButton(this);
    back_->setObjectName("previewBack");
    back_->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    forward_ = toolbarButton(this);
    forward_->setObjectName("previewForward");
    forward_->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    address_ = new QLineEdit(this);
    address_->setObjectName("previewAddress");
    address_->setMinimumHeight(KRNavigationStack::kMinimumTouchSize - 8);
    address_->setClearButtonEnabled(true);
    // Only a tap starts editing: the page, not the field, has the focus when the screen shows.
    address_->setFocusPolicy(Qt::ClickFocus);
    address_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    address_->installEventFilter(this);
    mode_ = new QButtonGroup(this);
    auto* modes = new QHBoxLayout;
    modes->setSpacing(0);
    // Button ids 0 and 1 stand for local and remote; isRemoteMode reads the checked id.
    for (const auto& [id, key] : {std::pair{0, "preview.local"}, std::pair{1, "preview.remote"}}) {
        auto* segment = toolbarButton(this);
        segment->setObjectName(id ? "previewRemote" : "previewLocal");
        segment->setText(text(key));
        segment->setCheckable(true);
        segment->setAutoRaise(false);
        mode_->addButton(segment, id);
        modes->addWidget(segment);
    }

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(4, 2, 4, 2);
    toolbar->setSpacing(4);
    toolbar->addWidget(back_);
    toolbar->addWidget(forward_);
    toolbar->addWidget(address_, 1);
    toolbar->addLayout(modes);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(toolbar);
    layout->addWidget(view_, 1);

    menu_ = new QMenu(this);
    openInBrowser_ = menu_->addAction(text("preview.openInSafari"), this,
                                      [this] { QDesktopServices::openUrl(view_->url()); });
    inspector_ = menu_->addAction(text("preview.enableFirebugLite"), this, [this] {
        // The engine's own inspector stands in for an in-page console.
        auto* inspector = new QWebEngineView;
        inspector->setWindowTitle(text("preview.enableFirebugLite"));
        auto* inspectorPage = new QWebEnginePage(profile_, inspector);
        inspector->setPage(inspectorPage);
        // The new view shows the engine's developer tools for the preview page and shares its
        // profile.
        webPage_->setDevToolsPage(inspectorPage);
        // With no stack the inspector has nowhere to show, so it is deleted.
        if (KRNavigationStack* stack = KRNavigationStack::of(this))
            stack->push(inspector);
        else
            inspector->deleteLater();
    });
    auto* actions = new QAction(QStringLiteral("•••"), this);
    actions->setObjectName("previewActions");
    connect(actions, &QAction::triggered, this, &KRPreviewScreen::showActionMenu);
    // Added to the screen's actions, which a navigation stack shows as bar buttons; showActionMenu
    // anchors the menu on such a button.
    addAction(actions);

    connect(back_, &QToolButton::clicked, view_, &QWebEngineView::back);
    connect(forward_, &QToolButton::clicked, view_, &QWebEngineView::forward);
    // Return hands the focus to the page. editingFinished can then come both from Return and from
    // the lost focus, and commitAddress acts only on the first because it clears the modified
    // flag.
    connect(address_, &QLineEdit::returnPressed, this, [this] { view_->setFocus(); });
    connect(address_, &QLineEdit::editingFinished, this, &KRPreviewScreen::commitAddress);
    // idClicked comes only from taps, so the setChecked calls that mirror the shown page do not
    // reload.
    connect(mode_, &QButtonGroup::idClicked, this, [this](int id) { setRemoteMode(id == 1); });
    connect(view_, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
        showAddress(url);
        refreshControls();
    });
    connect(view_, &QWebEngineView::titleChanged, this, &KRPreviewScreen::showTitle);
    connect(webPage_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        // Only the end of a load counts here: finished, failed or stopped.
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
        // The Markdown page has been read: it need not stay beside its source. (A load stopped by the next
        // one ends here too, after the next page was written.)
        loaded_ = true;
        // The page is removed only when the ended URL names the generated page's file.
        if (page_.path() && samePreviewPath(info.url(), *page_.path())) page_.remove();
        showAddress(info.url());
        refreshControls();
        // Failures of the scheme are missing files, shown by the page; a stopped load is no failure.
        constexpr int kAborted = -3;
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() != kAborted &&
            !PreviewURL::hasPreviewScheme(info.url().toString().toStdString()))
            inform(this, text("preview.loadError.title"), info.errorString());
    });
    refreshControls();
}

// Children are destroyed in the order they were created, and the profile was created before the
// view. Without this delete, the profile would go before the page that uses it.
KRPreviewScreen::~KRPreviewScreen() {
    // The page before its profile.
    delete view_;
}

bool KRPreviewScreen::isRemoteMode() const {
    return mode_->checkedId() == 1;
}

void KRPreviewScreen::setRemoteMode(bool remote) {
    // After storing the choice, the reload lets PreviewSource::forFile decide which mode button
    // ends up checked.
    file_->setShowingRemotePreview(remote);
    loadLocalOrRemotePreview();
}

void KRPreviewScreen::loadLocalOrRemotePreview() {
    // The generated page of an earlier load is removed. loaded_ stays false until this load ends,
    // which keeps "open in browser" disabled meanwhile.
    page_.remove();
    loaded_ = false;
    KRSyntaxDefinitionCollection& collection =
        KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection();
    const PreviewSource source = PreviewSource::forFile(*file_, &collection);
    mode_->button(source.remote ? 1 : 0)->setChecked(true);
    if (source.remote) {
        const QUrl url(QString::fromStdString(source.remoteURL));
        if (isLoadableRemoteAddress(url)) {
            load(url);
        } else {
            // An unusable address is logged and the blank page is loaded instead of leaving the
            // earlier page in view.
            KRLog("the preview does not load the address %s", source.remoteURL.c_str());
            load(QUrl(QStringLiteral("about:blank")));
        }
        return;
    }
    // A missing local file is reported, yet the load below still goes ahead.
    if (source.localFileMissing) {
        inform(this, text("preview.fileExistError.title"), text("preview.fileExistError.message"));
        emit localFileMissing();
    }
    std::filesystem::path shown = source.localFile;
    if (source.markdown) {
        // A failed conversion shows the source itself.
        if (const std::optional<std::filesystem::path> converted = page_.generate(source.localFile))
            shown = *converted;
    }
    load(QUrl(QString::fromStdString(PreviewSource::localURL(shown, documents_)), QUrl::StrictMode));
}

void KRPreviewScreen::load(const QUrl& url) {
    showAddress(url);
    view_->load(url);
}

void KRPreviewScreen::commitAddress() {
    // Without this check, losing focus without any typing would reload the page.
    if (!address_->isModified()) return;
    address_->setModified(false);
    // The trimmed text is handed to the address-field layer with the current mode; what that layer
    // stores on the file decides the reload.
    PreviewAddressField::commitText(*file_, address_->text().trimmed().toStdString(), isRemoteMode());
    loadLocalOrRemotePreview();
}

void KRPreviewScreen::showAddress(const QUrl& url) {
    // While the field has focus the user is typing, and the text is left alone.
    if (url.isEmpty() || address_->hasFocus()) return;
    const PreviewAddressField::Display display =
        PreviewAddressField::displayForURL(url.toString(QUrl::FullyEncoded).toStdString());
    address_->setText(QString::fromStdString(display.text));
    address_->setModified(false);
    mode_->button(display.remote ? 1 : 0)->setChecked(true);
}

void KRPreviewScreen::showTitle() {
    const QString title = view_->title();
    // A page without a title shows its URL as title in the engine.
    const bool untitled =
        title.isEmpty() || title == view_->url().toString() || view_->url().toString().endsWith(title);
    setWindowTitle(untitled ? text("preview.untitled") : title);
}

void KRPreviewScreen::refreshControls() {
    back_->setEnabled(view_->history()->canGoBack());
    forward_->setEnabled(view_->history()->canGoForward());
    // Opening in a browser needs remote mode and a finished load of an address other than the
    // blank page.
    openInBrowser_->setEnabled(isRemoteMode() && loaded_ && !view_->url().isEmpty() &&
                               view_->url().toString() != QLatin1String("about:blank"));
    showTitle();
}

void KRPreviewScreen::showActionMenu() {
    refreshControls();
    QWidget* anchor = nullptr;
    // The first action is the one added in the constructor; among the widgets showing it, the last
    // visible one found anchors the menu.
    for (QObject* object : actions().constFirst()->associatedObjects())
        if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->isVisible()) anchor = widget;
    // Without such a widget, the menu opens at the screen's top right corner.
    menu_->popup(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : mapToGlobal(QPoint(width(), 0)));
}

void KRPreviewScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restored window; only shows the
    // program itself makes reload the preview.
    if (!event->spontaneous()) loadLocalOrRemotePreview();
}

void KRPreviewScreen::closeEvent(QCloseEvent* event) {
    // The generated page is deleted when the screen closes, for example when a navigation stack
    // pops it.
    page_.remove();
    QWidget::closeEvent(event);
}

bool KRPreviewScreen::eventFilter(QObject* watched, QEvent* event) {
    // Beginning to edit the blank page's address starts from an empty field.
    if (watched == address_ && event->type() == QEvent::FocusIn &&
        address_->text() == QLatin1String("about:blank"))
        address_->clear();
    return QWidget::eventFilter(watched, event);
}

} // namespace kr
