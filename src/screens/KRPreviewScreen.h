#pragma once

#include "preview/PreviewTemporaryFile.h"

#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>

class QButtonGroup;
class QLineEdit;
class QMenu;
class QToolButton;
class QWebEngineProfile;
class QWebEngineView;

namespace kr {

class FileInformation;
class KRPreviewPage;
class KRPreviewSchemeHandler;

// The web preview of one file: an HTML file as its page, a Markdown file as the page Discount makes of it,
// or what the file's settings name instead (another file of the documents folder, or an address the user
// typed), in a web view of its own profile that keeps nothing on disk. Files reach the view through the
// "preview" scheme of this screen's documents folder. Above the page: history buttons, the address field
// and the local/remote switch; the bar holds the action menu. The Markdown page lives beside its source only
// until the view has loaded it, the next load or the screen's close.
class KRPreviewScreen : public QWidget {
    Q_OBJECT
public:
    // The screen keeps file while it lives.
    explicit KRPreviewScreen(std::unique_ptr<FileInformation> file, QWidget* parent = nullptr);
    ~KRPreviewScreen() override;

    // Loads what the file's settings name; each time the screen comes on screen and after every change of
    // mode or address.
    void loadLocalOrRemotePreview();
    // The switch: stores the mode in the file's settings and loads again.
    void setRemoteMode(bool remote);
    bool isRemoteMode() const;

    FileInformation& file() { return *file_; }
    QWebEngineView* webView() const { return view_; }
    QLineEdit* addressField() const { return address_; }
    QToolButton* backButton() const { return back_; }
    QToolButton* forwardButton() const { return forward_; }
    QMenu* actionMenu() const { return menu_; }
    // The Markdown page of the current load while it exists.
    const std::optional<std::filesystem::path>& temporaryPage() const { return page_.path(); }

signals:
    // The user was told the chosen local preview file does not exist (the load goes on and fails).
    void localFileMissing();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load(const QUrl& url);
    void commitAddress();
    void showAddress(const QUrl& url);
    void showTitle();
    void refreshControls();
    void showActionMenu();

    std::unique_ptr<FileInformation> file_;
    const std::filesystem::path documents_;
    QWebEngineProfile* profile_;
    KRPreviewSchemeHandler* handler_;
    KRPreviewPage* webPage_;
    QWebEngineView* view_;
    QToolButton* back_;
    QToolButton* forward_;
    QLineEdit* address_;
    QButtonGroup* mode_;
    QMenu* menu_;
    QAction* openInBrowser_;
    QAction* inspector_;
    PreviewTemporaryFile page_;
    bool loaded_ = false; // a page finished loading since the last load began
};

} // namespace kr
