/*
 * A gtest fixture that builds a shown KRCodeEditorView, gives its content view the focus, and
 * offers helpers for loading text and reading the model's text, selection and caret points. SetUp
 * makes a non-tablet 400 × 300 editor. A test may call makeEditor again for a tablet or another
 * size, and that replaces the view. Every helper goes through content(), so it follows whichever
 * view is current.
 */
#pragma once

#include "document/KRTextDocument.h"
#include "editing/KRCodeEditorContentModel.h"
#include "editorview/KRCodeEditorContentView.h"
#include "editorview/KRCodeEditorView.h"
#include "syntax/KRSyntaxDefinitionCollection.h"
#include "syntax/KRSyntaxTheme.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kr::test {

// A shown editor of 400 × 300 logical pixels with the default theme, plain text and line numbers off; the
// focus is in the editor view.
class KREditorViewFixture : public ::testing::Test {
protected:
    static std::shared_ptr<KRSyntaxTheme> defaultTheme() {
        // The theme collection is built once, on the first call, and is never freed, so every
        // editor in the process shares the theme read from the source tree.
        static KRSyntaxDefinitionCollection* collection = [] {
            auto* made = new KRSyntaxDefinitionCollection();
            made->loadTheme(std::string(QUILLOMAT_SOURCE_DIR) + "/resources/Themes/Vintage.tmTheme");
            return made;
        }();
        return collection->theme("Vintage");
    }

    void SetUp() override { makeEditor(false); }

    void makeEditor(bool tablet, QSize size = QSize(400, 300)) {
        // The old view is destroyed before the new one is built, so at most one editor exists at a
        // time.
        view.reset();
        view = std::make_unique<KRCodeEditorView>(defaultTheme(), tablet);
        view->resize(size);
        view->show();
        // Activating the window and running pending events lets the focus actually reach the
        // content view before a test sends keys or clicks.
        QApplication::setActiveWindow(view.get());
        content()->setFocus();
        QCoreApplication::processEvents();
    }

    void load(std::u16string_view text) {
        content()->loadString(text, nullptr);
        // The visible part is rendered at once and events are drained, so layout and geometry
        // queries made right after a load see the laid-out text.
        content()->renderVisibleNow();
        QCoreApplication::processEvents();
    }

    KRCodeEditorContentView* content() { return view->editorContentView(); }
    KRCodeEditorContentModel& model() { return content()->model(); }
    std::u16string text() { return model().text(); }
    KRRange selection() { return model().selectedRange(); }
    // The widget point of the caret at an offset (its middle).
    QPoint pointOfOffset(uint32_t offset) {
        const KRRect caret = model().geometry().caretRectForCursorIndex(offset);
        // The point is taken half-way down the caret, inside its line rather than on a line
        // border. For example, a caret at y 30 with height 15 gives y 37.5.
        return content()->widgetPointForContentPoint(QPointF(caret.x, caret.y + caret.height / 2)).toPoint();
    }

    std::unique_ptr<KRCodeEditorView> view;
};

} // namespace kr::test
