#pragma once

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

class QWidget;

namespace kr {

class KREditorScreen;

// The editor screen's file menu: upload and download over a linked connection (shown, but disabled until
// there are remote connections), sending the file or its text by mail through the desktop's mail program
// (xdg-email, started with an argument list, never through a shell), opening it in another application,
// copying all text, and copying a Markdown file as HTML. Opening the menu ends editing and saves first.
class KRFileMenu : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kMailProgram = "xdg-email";

    explicit KRFileMenu(KREditorScreen& screen);
    ~KRFileMenu() override;

    // Shows the menu at a global point; none when there is no open file or the menu is already showing.
    QMenu* showMenu(QPoint globalPosition);
    QMenu* menu() const { return menu_; }
    // The grammar of the open file is one of the Markdown ones.
    bool currentFileIsMarkdown() const;

    void sendFile();
    void sendFileContents();
    void openIn();
    void copyAll();
    void copyMarkdownHTML();

private:
    // Starts the mail program with arguments; tells the user when there is none or it cannot start.
    void startMail(const QStringList& arguments);
    void alert(const char* titleKey, const char* messageKey);
    QString currentFilePath() const;
    QString currentFileName() const;
    // The HTML of the open Markdown file as saved, or empty.
    QString markdownHTML() const;

    KREditorScreen& screen_;
    QPointer<QMenu> menu_;
};

} // namespace kr
