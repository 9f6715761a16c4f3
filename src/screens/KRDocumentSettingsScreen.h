#pragma once

#include "files/KRStringEncoding.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace kr {

class KREditorScreen;
class KRFormView;

// The open file's settings on a form: its name, size and date; its encoding and line endings, each
// chosen from a list and at once written into the file in the new form; its grammar, chosen on the
// grammar chooser; and the counts of its lines, characters and words. An encoding that cannot hold the
// text is refused with an alert naming a character it lacks, before anything changes.
class KRDocumentSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit KRDocumentSettingsScreen(KREditorScreen& editorScreen, QWidget* parent = nullptr);

    KRFormView& form() { return *form_; }
    // The encodings in the list's order.
    const std::vector<KRStringEncoding>& encodings() const { return encodings_; }
    // The form's values again from the open file and the editor.
    void refresh();

    // The first character of text that encoding cannot hold; none when it holds all of it.
    static std::optional<std::u16string> firstUnrepresentableCharacter(std::u16string_view text,
                                                                       KRStringEncoding encoding);
    // Lines, characters (code points) and words (runs of letters and digits) of a text.
    struct Counts {
        size_t lines = 0;
        size_t characters = 0;
        size_t words = 0;
    };
    static Counts countText(std::u16string_view text);

signals:
    // The encoding was refused; the message says why (also shown in an alert).
    void encodingRefused(const QString& message);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void valueChanged(const QString& key, const QVariant& value);
    void changeEncoding(int index);
    void changeLineEnding(int type);
    // The file is written in its new form at once, edited or not.
    void rewriteFile();

    KREditorScreen& editorScreen_;
    KRFormView* form_;
    std::vector<KRStringEncoding> encodings_;
};

} // namespace kr
