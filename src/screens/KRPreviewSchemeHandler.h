#pragma once

#include <QWebEngineUrlSchemeHandler>

#include <filesystem>

namespace kr {

// Answers the web preview's "preview" URLs in-process with what the preview layer serves from a documents
// folder (bytes and MIME type, or "not found" for anything outside it).
class KRPreviewSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit KRPreviewSchemeHandler(std::filesystem::path documents, QObject* parent = nullptr);

    // Registers the "preview" scheme with the web engine. Must run before the application object exists;
    // the program and the tests call it from their main. The scheme is local: pages from the network cannot
    // load its URLs. As root, where Chromium's sandbox cannot start, the engine is told to run without it.
    static void registerScheme();

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    const std::filesystem::path documents_;
};

} // namespace kr
