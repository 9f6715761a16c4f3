// Whole-program figures of the Qt editor view, each printed beside its reference measured in the same run
// on the same file and window size (QPlainTextEdit with a QSyntaxHighlighter, and QScintilla):
//   open    open a 270,000-line C file and show its first screen highlighted
//   typing  a key typed in the middle of that file until its tile is drawn again (median, p99)
//   paging  one screen per frame through the whole file (median and p99 frame)
//   large   a 50 MB file opened through the files layer and its first screen shown, then a key typed into
//           it: time and peak memory
//   open-quillomat  only our side of open, ten times, without the references: for a profiler
// Usage: editorview_bench [open|typing|paging|large|all|open-quillomat] [C-FILE]; without a file one is
// generated.
// The offscreen platform is used unless QT_QPA_PLATFORM says otherwise.

#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorApplication.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "files/FileInformation.h"
#include "files/KRQuillomatDocument.h"
#include "files/KRQuillomatDocumentDelegate.h"
#include "foundation/KRUTF8.h"
#include "syntax/KRSyntaxDefinitionCollection.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTest>
#include <QThread>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace kr;
namespace fs = std::filesystem;

const QSize kWindow(800, 900);

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A C file of about lines lines, every line a text of its own.
fs::path generatedCFile(size_t lines, const fs::path& folder) {
    const fs::path path = folder / ("generated-" + std::to_string(lines) + ".c");
    if (fs::exists(path)) return path;
    std::ofstream out(path);
    size_t written = 0;
    for (size_t f = 0; written < lines; ++f) {
        out << "/*\n** Function " << f << " computes the value of item " << f * 7 << ".\n*/\n";
        out << "static int compute_" << f << "(struct item_" << f % 97 << " *p, const char *zName, int n){\n";
        out << "  int rc = SQLITE_OK;   /* result code " << f << " */\n";
        out << "  for(int i=0; i<n; i++){\n";
        out << "    if( p->a[i]==" << f % 1000 << " && zName[i]!='\\0' ){\n";
        out << "      rc = helper_" << (f * 31) % 5000 << "(p, \"name " << f << "\", i+" << f % 13 << ");\n";
        out << "    }\n  }\n  return rc;\n}\n\n";
        written += 14;
    }
    return path;
}

fs::path largeFile(const fs::path& folder, const std::string& c) {
    const fs::path path = folder / "large-50MB.c";
    if (fs::exists(path)) return path;
    std::ofstream out(path, std::ios::binary);
    size_t size = 0;
    while (size < (50u << 20)) {
        out << c;
        size += c.size();
    }
    return path;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double percentile99(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

// The calling thread's CPU time: on a machine shared with other work a frame's wall time also holds the
// time other processes had the CPU, its CPU time does not (work handed to other threads is not in it).
double threadCpuMs() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

double peakResidentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The reference's highlighter: C keywords, strings and comments, as a QSyntaxHighlighter is usually written.
class CHighlighter : public QSyntaxHighlighter {
public:
    explicit CHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
        keyword_.setForeground(Qt::darkBlue);
        keyword_.setFontWeight(QFont::Bold);
        string_.setForeground(Qt::darkGreen);
        comment_.setForeground(Qt::gray);
    }

protected:
    void highlightBlock(const QString& text) override {
        static const QRegularExpression keywords(
            "\\b(int|char|static|const|struct|return|for|if|else|while|void|unsigned|sizeof)\\b");
        static const QRegularExpression strings("\"(\\\\.|[^\"])*\"");
        for (auto it = keywords.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            setFormat(static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()),
                      keyword_);
        }
        for (auto it = strings.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            setFormat(static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()),
                      string_);
        }
        setCurrentBlockState(0);
        int start = previousBlockState() == 1 ? 0 : static_cast<int>(text.indexOf("/*"));
        while (start >= 0) {
            const int end = static_cast<int>(text.indexOf("*/", start));
            const int length = end < 0 ? static_cast<int>(text.size()) - start : end - start + 2;
            setFormat(start, length, comment_);
            if (end < 0) {
                setCurrentBlockState(1);
                break;
            }
            start = static_cast<int>(text.indexOf("/*", start + length));
        }
    }

private:
    QTextCharFormat keyword_, string_, comment_;
};

struct Editor {
    std::unique_ptr<KRCodeEditorView> view;
    KRCodeEditorContentView* content() { return view->editorContentView(); }
};

Editor openQuillomat(std::u16string text, KRSyntaxNode* grammar, std::shared_ptr<KRSyntaxTheme> theme) {
    Editor editor;
    editor.view = std::make_unique<KRCodeEditorView>(theme, true);
    editor.view->resize(kWindow);
    editor.view->show();
    editor.content()->setShowLineNumbers(true);
    editor.content()->adoptString(std::move(text), grammar); // as the editor opens a file
    editor.content()->renderVisibleNow();
    return editor;
}

void benchOpen(const std::string& bytes, KRSyntaxNode* grammar, const std::shared_ptr<KRSyntaxTheme>& theme) {
    const QString qtext = QString::fromUtf8(bytes);
    double ours = 1e9, plain = 1e9, scintilla = 1e9;
    for (int round = 0; round < 3; ++round) {
        {
            QElapsedTimer timer;
            timer.start();
            std::u16string text = KRUTF8ToUTF16(bytes);
            Editor editor = openQuillomat(std::move(text), grammar, theme);
            ours = std::min(ours, timer.nsecsElapsed() / 1e6);
        }
        {
            QElapsedTimer timer;
            timer.start();
            QPlainTextEdit edit;
            edit.resize(kWindow);
            CHighlighter highlighter(edit.document());
            edit.setPlainText(qtext);
            edit.show();
            edit.grab();
            plain = std::min(plain, timer.nsecsElapsed() / 1e6);
        }
        {
            QElapsedTimer timer;
            timer.start();
            QsciScintilla edit;
            edit.resize(kWindow);
            QsciLexerCPP lexer;
            edit.setLexer(&lexer);
            edit.setMarginLineNumbers(0, true);
            edit.setText(qtext);
            edit.show();
            edit.grab();
            scintilla = std::min(scintilla, timer.nsecsElapsed() / 1e6);
        }
    }
    std::printf(
        "open and first screen highlighted: quillomat %.1f ms | QPlainTextEdit+QSyntaxHighlighter %.1f ms "
        "(%.1fx) | QScintilla %.1f ms (%.1fx)\n",
        ours, plain, plain / ours, scintilla, scintilla / ours);
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Our side of benchOpen alone, so that a profiler (perf, callgrind) sees only it; each round also prints
// the main thread's CPU time and the page faults.
void profileOpen(const std::string& bytes, KRSyntaxNode* grammar,
                 const std::shared_ptr<KRSyntaxTheme>& theme) {
    for (int round = 0; round < 10; ++round) {
        {
            QElapsedTimer timer;
            timer.start();
            const double cpu = threadCpuMs();
            const long faults = minorFaults();
            Editor editor = openQuillomat(KRUTF8ToUTF16(bytes), grammar, theme);
            std::printf(
                "open and first screen highlighted: quillomat %.1f ms (main thread CPU %.1f ms, %ld page "
                "faults)\n",
                timer.nsecsElapsed() / 1e6, threadCpuMs() - cpu, minorFaults() - faults);
        }
        // As in benchOpen, where the references run between our rounds: what the last editor left to other
        // threads ends before the next round.
        QThread::msleep(300);
    }
}

void benchTyping(const std::string& bytes, KRSyntaxNode* grammar,
                 const std::shared_ptr<KRSyntaxTheme>& theme) {
    Editor editor = openQuillomat(KRUTF8ToUTF16(bytes), grammar, theme);
    KRCodeEditorContentView* content = editor.content();
    KRCodeEditorContentModel& model = content->model();
    // The middle of the file, on a line of code.
    const uint32_t middle = model.textLength() / 2;
    const uint32_t lineStart = [&] {
        const std::u16string around = model.textInRange({middle, 200});
        return middle + static_cast<uint32_t>(around.find(u'\n') + 1);
    }();
    model.setSelectedRange({lineStart + 2, 0}, false);
    editor.view->scrollRectToVisible(QRectF(0, content->caretRectInWidget().top(), 1, 1), false);
    content->renderVisibleNow();
    std::vector<double> ours, oursCpu;
    for (int i = 0; i < 200; ++i) {
        const char letter = static_cast<char>('a' + i % 26);
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(QChar(letter)));
        QApplication::sendEvent(content, &press);
        content->drawVisibleTilesNow();
        ours.push_back(timer.nsecsElapsed() / 1e6);
        oursCpu.push_back(threadCpuMs() - cpu);
        QCoreApplication::processEvents();
    }
    // The reference: the same keys in QPlainTextEdit, until it has painted.
    QPlainTextEdit edit;
    edit.resize(kWindow);
    CHighlighter highlighter(edit.document());
    edit.setPlainText(QString::fromUtf8(bytes));
    edit.show();
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(static_cast<int>(lineStart + 2));
    edit.setTextCursor(cursor);
    edit.grab();
    std::vector<double> plain, plainCpu;
    for (int i = 0; i < 200; ++i) {
        const char letter = static_cast<char>('a' + i % 26);
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(QChar(letter)));
        QApplication::sendEvent(edit.viewport(), &press);
        edit.viewport()->repaint();
        plain.push_back(timer.nsecsElapsed() / 1e6);
        plainCpu.push_back(threadCpuMs() - cpu);
        QCoreApplication::processEvents();
    }
    std::printf(
        "typing, key to repainted tile: quillomat median %.2f ms p99 %.2f ms | QPlainTextEdit median %.2f ms "
        "p99 %.2f ms\n"
        "  main thread's CPU: quillomat median %.2f ms p99 %.2f ms | QPlainTextEdit median %.2f ms p99 %.2f "
        "ms\n",
        median(ours), percentile99(ours), median(plain), percentile99(plain), median(oursCpu),
        percentile99(oursCpu), median(plainCpu), percentile99(plainCpu));
}

void benchPaging(const std::string& bytes, KRSyntaxNode* grammar,
                 const std::shared_ptr<KRSyntaxTheme>& theme) {
    Editor editor = openQuillomat(KRUTF8ToUTF16(bytes), grammar, theme);
    KRCodeEditorContentView* content = editor.content();
    std::vector<double> frames, framesCpu;
    const int page = editor.view->viewport()->height();
    for (;;) {
        const QPoint before = editor.view->scrollPosition();
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        editor.view->scrollBy(QPointF(0, page));
        content->highlightVisibleLines();
        content->drawVisibleTilesNow();
        frames.push_back(timer.nsecsElapsed() / 1e6);
        framesCpu.push_back(threadCpuMs() - cpu);
        if (editor.view->scrollPosition() == before) break;
        // The event loop turns between frames, as in the program: the background highlighter starts and
        // what the drawing threads hand over arrives (untimed, as in the typing case).
        QCoreApplication::processEvents();
    }
    // QScintilla paging the same file.
    QsciScintilla edit;
    edit.resize(kWindow);
    QsciLexerCPP lexer;
    edit.setLexer(&lexer);
    edit.setText(QString::fromUtf8(bytes));
    edit.show();
    edit.grab();
    std::vector<double> reference, referenceCpu;
    const int lines = edit.lines();
    const int visible = static_cast<int>(edit.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    for (int first = 0; first < lines; first += visible) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        edit.setFirstVisibleLine(first);
        edit.viewport()->repaint();
        reference.push_back(timer.nsecsElapsed() / 1e6);
        referenceCpu.push_back(threadCpuMs() - cpu);
    }
    std::printf(
        "paging the whole file: quillomat %zu frames, median %.2f ms, p99 %.2f ms | QScintilla %zu frames, "
        "median %.2f ms, p99 %.2f ms\n"
        "  main thread's CPU per frame: quillomat median %.2f ms p99 %.2f ms | QScintilla median %.2f ms p99 "
        "%.2f ms\n",
        frames.size(), median(frames), percentile99(frames), reference.size(), median(reference),
        percentile99(reference), median(framesCpu), percentile99(framesCpu), median(referenceCpu),
        percentile99(referenceCpu));
}

class Loader : public KRQuillomatDocumentDelegate {
public:
    void didLoadString(KRQuillomatDocument&, std::u16string string) override { text = std::move(string); }
    std::optional<std::u16string> stringForSavingDocument(KRQuillomatDocument&) override {
        return std::nullopt;
    }
    std::u16string text;
};

void benchLarge(const fs::path& path, KRSyntaxNode* grammar, const std::shared_ptr<KRSyntaxTheme>& theme) {
    const double fileMB = static_cast<double>(fs::file_size(path)) / (1 << 20);
    const double baseMB = peakResidentMB();
    QElapsedTimer timer;
    timer.start();
    Editor editor;
    {
        KRQuillomatDocument document(FileInformation::fileInformationWithFilePath(path));
        Loader loader;
        document.setDelegate(&loader);
        KRError error;
        if (!document.readFromURL(path, &error)) {
            std::printf("large: cannot read %s\n", path.c_str());
            return;
        }
        editor = openQuillomat(std::move(loader.text), grammar, theme);
    }
    const double opened = timer.nsecsElapsed() / 1e6;
    editor.view->scrollBy(QPointF(0, 100000));
    editor.content()->renderVisibleNow();
    const double peakMB = peakResidentMB();
    std::printf(
        "50 MB file: opened and first screen in %.0f ms (limit 1000) | peak resident %.0f MB over a base of "
        "%.0f MB = %.2f x the file's %.0f MB (limit 4x)\n",
        opened, peakMB - baseMB, baseMB, (peakMB - baseMB) / fileMB, fileMB);

    // The first key typed, near the lines shown: the document's gap is made then, and the text after the
    // caret moves once (as the first move of the gap always did).
    KRCodeEditorContentView* content = editor.content();
    KRCodeEditorContentModel& model = content->model();
    const uint32_t near = model.textLength() / 400;
    const uint32_t lineStart = near + static_cast<uint32_t>(model.textInRange({near, 200}).find(u'\n') + 1);
    model.setSelectedRange({lineStart, 0}, false);
    editor.view->scrollRectToVisible(QRectF(0, content->caretRectInWidget().top(), 1, 1), false);
    content->renderVisibleNow();
    QElapsedTimer keyTimer;
    keyTimer.start();
    const double cpu = threadCpuMs();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(content, &press);
    content->drawVisibleTilesNow();
    const double keyMs = keyTimer.nsecsElapsed() / 1e6, keyCpuMs = threadCpuMs() - cpu;
    const double typedMB = peakResidentMB();
    std::printf(
        "  then the first key typed, a 400th into the text: %.1f ms (main thread's CPU %.1f ms) | peak "
        "resident %.0f MB over the base = %.2f x the file\n",
        keyMs, keyCpuMs, typedMB - baseMB, (typedMB - baseMB) / fileMB);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    KRCodeEditorApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "all";
    const fs::path folder = fs::temp_directory_path() / "quillomat-bench";
    fs::create_directories(folder);
    const fs::path cFile = argc > 2 ? fs::path(argv[2]) : generatedCFile(270000, folder);

    KRSyntaxDefinitionCollection& collection =
        KRSyntaxDefinitionCollection::sharedSyntaxDefinitionCollection();
    KRSyntaxNode* grammar = collection.rootSyntaxNodeForScopeName("source.c");
    std::shared_ptr<KRSyntaxTheme> theme = collection.defaultTheme();
    if (!grammar) {
        std::fprintf(stderr, "no C grammar in the resource folder\n");
        return 1;
    }
    const std::string bytes = readFile(cFile);
    std::printf("file %s: %zu bytes, %ld lines\n", cFile.c_str(), bytes.size(),
                static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n')));
    if (mode == "open" || mode == "all") benchOpen(bytes, grammar, theme);
    if (mode == "typing" || mode == "all") benchTyping(bytes, grammar, theme);
    if (mode == "paging" || mode == "all") benchPaging(bytes, grammar, theme);
    if (mode == "open-quillomat") profileOpen(bytes, grammar, theme);
    if (mode == "large") benchLarge(largeFile(folder, bytes), grammar, theme);
    return 0;
}
