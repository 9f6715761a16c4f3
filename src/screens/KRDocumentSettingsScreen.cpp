/*
 * A form screen showing the current file's name, size, date, encoding, line endings, grammar and
 * text counts, and letting the user change the encoding and line endings. refresh reads everything
 * from the session's current file and the editor model. The form's valueChanged signal goes to
 * changeEncoding or changeLineEnding, which either put the form back with refresh or set the new
 * value on the file and save it at once through rewriteFile. The grammar row pushes a chooser
 * screen, and showEvent refreshes on the way back.
 */
#include "screens/KRDocumentSettingsScreen.h"

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "files/KRDocumentSession.h"
#include "files/KRLineEnding.h"
#include "files/KRStringCodec.h"
#include "foundation/KRLocalizedStrings.h"
#include "foundation/KRLog.h"
#include "screens/KRAlert.h"
#include "screens/KREditorScreen.h"
#include "screens/KRFormView.h"
#include "screens/KRGrammarChooserScreen.h"
#include "screens/KRNavigationStack.h"
#include "syntax/KRSyntaxNode.h"

#include <QChar>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

namespace kr {

namespace {

QString localized(std::string_view key) {
    return QString::fromStdString(KRLocalizedString(key));
}

std::string encodingName(KRStringEncoding encoding) {
    return advancedLocalizedNameOfStringEncoding(encoding).value_or("?");
}

// The code point at i of UTF-16 text, and its length in units.
std::pair<char32_t, size_t> codePointAt(std::u16string_view text, size_t i) {
    // An unpaired surrogate is returned as itself with length 1, so scanning and counting move on
    // through broken text.
    const char16_t unit = text[i];
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1]))
        return {QChar::surrogateToUcs4(unit, text[i + 1]), 2};
    return {unit, 1};
}

} // namespace

KRDocumentSettingsScreen::KRDocumentSettingsScreen(KREditorScreen& editorScreen, QWidget* parent)
    : QWidget(parent), editorScreen_(editorScreen) {
    setObjectName("documentSettingsScreen");
    setWindowTitle(localized("documentsettings.title.short"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new KRFormView(this);
    layout->addWidget(form_);

    QStringList encodingNames;
    for (const KRStringEncodingInfo& info : KRStringEncodingList()) {
        // encodings_ keeps the list's order, so a chosen row index maps straight to an encoding.
        encodings_.push_back(info.encoding);
        encodingNames.append(QString::fromUtf8(info.name));
    }
    QStringList lineEndingNames;
    // The line-ending choice's value is used as the type itself, both in refresh and in
    // changeLineEnding, so the list is built in the order LF, CRLF, CR.
    for (int type : {KRLineEndingLF, KRLineEndingCRLF, KRLineEndingCR})
        lineEndingNames.append(QString::fromStdString(lineEndingNameForLineEndingType(type)));

    KRFormView& form = *form_;
    form.addSection();
    form.addLabelRow("filename", localized("documentsettings.filename"));
    form.addSection(localized("documentsettings.fileAttributes"));
    form.addLabelRow("filesize", localized("documentsettings.fileSize"));
    form.addLabelRow("modified", localized("documentsettings.modified"));
    form.addSection(localized("documentsettings.textProperties"));
    form.addChoiceRow("encoding", localized("documentsettings.encoding"), encodingNames);
    form.setChoiceHint("encoding", localized("documentsettings.encodingSaveHint"));
    form.addChoiceRow("lineendings", localized("documentsettings.lineEndings"), lineEndingNames);
    form.setChoiceHint("lineendings", localized("documentsettings.lineEndingsHint"));
    form.addLabelRow("syntax", localized("documentsettings.syntaxDefinition"), true);
    form.addSection();
    form.addLabelRow("linecount", localized("documentsettings.lineCount"));
    form.addLabelRow("charactercount", localized("documentsettings.characterCount"));
    form.addLabelRow("wordcount", localized("documentsettings.wordCount"));
    refresh();

    connect(form_, &KRFormView::valueChanged, this, &KRDocumentSettingsScreen::valueChanged);
    connect(form_, &KRFormView::rowSelected, this, [this](const QString& key) {
        // Only the grammar row reacts, and only with a file open; outside a navigation stack
        // nothing is pushed.
        if (key != "syntax" || !editorScreen_.session().currentFile()) return;
        if (KRNavigationStack* stack = KRNavigationStack::of(this))
            stack->push(new KRGrammarChooserScreen(editorScreen_));
    });
}

void KRDocumentSettingsScreen::refresh() {
    KRFormView& form = *form_;
    FileInformation* file = editorScreen_.session().currentFile();
    const bool open = file != nullptr;
    for (const char* key : {"encoding", "lineendings", "syntax"})
        form.row(key)->setEnabled(open);
    if (!open) return;
    // Reread first, so the size and date reflect the latest save.
    file->refreshFileAttributes();
    form.setValue("filename", QString::fromStdString(file->fileName()));
    form.setValue("filesize", QString::fromStdString(file->fileSizeString()));
    form.setValue("modified", QString::fromStdString(file->fileModificationDateString()));
    KRStringEncoding encoding = file->encoding();
    // A file with no encoding yet shows as UTF-8. An encoding missing from the list gives -1, and
    // a negative line-ending type gives an empty value.
    if (encoding == KRStringEncodingNone) encoding = KRUTF8StringEncoding;
    const auto found = std::find(encodings_.begin(), encodings_.end(), encoding);
    form.setValue("encoding", found == encodings_.end() ? -1 : static_cast<int>(found - encodings_.begin()));
    form.setValue("lineendings", file->lineEndingType() >= 0 ? QVariant(file->lineEndingType()) : QVariant());
    KRCodeEditorContentModel& model = editorScreen_.editorView().editorContentView()->model();
    const KRSyntaxNode* grammar = model.syntaxNode();
    form.setValue("syntax", grammar ? QString::fromStdString(
                                          grammar->name().value_or(grammar->scopeName().value_or("")))
                                    : QString());
    // Counted from the editor's text, so unsaved edits are included.
    const Counts counts = countText(model.text());
    form.setValue("linecount", QString::number(counts.lines));
    form.setValue("charactercount", QString::number(counts.characters));
    form.setValue("wordcount", QString::number(counts.words));
}

void KRDocumentSettingsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Back from the grammar chooser: the grammar may have changed.
    refresh();
}

void KRDocumentSettingsScreen::valueChanged(const QString& key, const QVariant& value) {
    if (key == "encoding")
        changeEncoding(value.toInt());
    else if (key == "lineendings")
        changeLineEnding(value.toInt());
}

void KRDocumentSettingsScreen::changeEncoding(int index) {
    FileInformation* file = editorScreen_.session().currentFile();
    // With no file, or an index out of range, the form goes back to the file's real values.
    if (!file || index < 0 || index >= static_cast<int>(encodings_.size())) {
        refresh();
        return;
    }
    const KRStringEncoding encoding = encodings_[static_cast<size_t>(index)];
    const KRStringEncoding old = file->encoding();
    if (encoding == old) return;
    const std::u16string text = editorScreen_.editorView().editorContentView()->model().text();
    if (const std::optional<std::u16string> missing = firstUnrepresentableCharacter(text, encoding)) {
        // Refused before anything changes: the file keeps its encoding and every character.
        const std::string example(QString::fromStdU16String(*missing).toStdString());
        const QString message = QString::fromStdString(KRLocalizedFormat(
            "documentsettings.encodingLossMessage", {encodingName(encoding), example, encodingName(old)}));
        KRLog("encoding %s refused for %s: a character it cannot hold", encodingName(encoding).c_str(),
              file->fileName().c_str());
        // refresh runs before the alert, so the choice already shows the old encoding while the
        // alert is up.
        refresh();
        KRAlert::showMessage(this, localized("documentsettings.encodingLossTitle"), message);
        emit encodingRefused(message);
        return;
    }
    file->setEncoding(encoding);
    rewriteFile();
}

void KRDocumentSettingsScreen::changeLineEnding(int type) {
    FileInformation* file = editorScreen_.session().currentFile();
    // Only LF through CR are accepted; anything else puts the form back.
    if (!file || type < KRLineEndingLF || type > KRLineEndingCR) {
        refresh();
        return;
    }
    if (type == file->lineEndingType()) return;
    file->setLineEndingType(type);
    rewriteFile();
}

void KRDocumentSettingsScreen::rewriteFile() {
    // Marking the text modified is what makes the save write the file even when nothing was
    // edited; refresh then shows the new size and date.
    editorScreen_.editorView().editorContentView()->model().setModified(true);
    editorScreen_.session().saveCurrentFile();
    refresh();
}

std::optional<std::u16string>
KRDocumentSettingsScreen::firstUnrepresentableCharacter(std::u16string_view text, KRStringEncoding encoding) {
    // Fast path: if the whole text encodes, no scan is needed.
    if (KREncodeString(text, encoding)) return std::nullopt;
    // Some character is missing: find the first, asking once per distinct character.
    std::unordered_map<char32_t, bool> held;
    for (size_t i = 0; i < text.size();) {
        const auto [character, length] = codePointAt(text, i);
        auto [entry, added] = held.try_emplace(character, true);
        // try_emplace adds each code point once, and only a new one is encoded on its own. For
        // example, "añ€" to Latin-1: "a" and "ñ" encode, "€" does not, so "€" is returned.
        if (added) entry->second = KREncodeString(text.substr(i, length), encoding).has_value();
        if (!entry->second) return std::u16string(text.substr(i, length));
        i += length;
    }
    // Only the text as a whole fails (an encoding with shift states): no one character to name.
    return std::u16string();
}

KRDocumentSettingsScreen::Counts KRDocumentSettingsScreen::countText(std::u16string_view text) {
    // An empty text has one (empty) line, as the editor shows it.
    Counts counts;
    counts.lines = 1;
    bool inWord = false;
    for (size_t i = 0; i < text.size();) {
        const auto [character, length] = codePointAt(text, i);
        ++counts.characters;
        // Lines are 1 plus the number of line feeds: "a\r\nb" gives 2, and a lone "\r" starts no
        // new line.
        if (character == u'\n') ++counts.lines;
        const bool wordCharacter = QChar::isLetterOrNumber(character);
        // A word is counted wherever a letter or digit follows anything else: "don't stop" gives 3
        // words, 10 characters and 1 line.
        if (wordCharacter && !inWord) ++counts.words;
        inWord = wordCharacter;
        i += length;
    }
    return counts;
}

} // namespace kr
