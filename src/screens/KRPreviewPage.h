#pragma once

#include <QWebEnginePage>

#include <functional>

namespace kr {

// The page of the web preview, with the rules of where it may go. Files of the documents folder
// ("preview" URLs), blank pages and data and blob URLs may be shown in any frame; no frame may go to a
// local file or any other scheme. The network is reached by the top frame when the user asked for it (a
// typed address, a tapped link, a form, history, reload) or in remote mode; a local page that sends itself
// to the network by script is stopped.
class KRPreviewPage : public QWebEnginePage {
    Q_OBJECT
public:
    KRPreviewPage(QWebEngineProfile* profile, std::function<bool()> remoteMode, QObject* parent = nullptr);

    // Whether the rules let a navigation through.
    static bool allowsNavigation(const QUrl& url, NavigationType type, bool isMainFrame, bool remoteMode);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    std::function<bool()> remoteMode_;
};

} // namespace kr
