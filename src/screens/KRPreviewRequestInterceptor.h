#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace kr {

// Every request of the preview's pages passes here: local files and other local schemes are never read,
// and "preview" URLs are served only to the preview's own pages (and to loads the screen starts), never to
// a page from the network.
class KRPreviewRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // Whether a request for url made for the top page page (empty: none yet) may go.
    static bool allowsRequest(const QUrl& url, const QUrl& page);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

} // namespace kr
