// The screens' tests need the application object before any widget: this main makes it, on the offscreen
// platform unless another one is chosen.
#include "editorview/KRCodeEditorApplication.h"
#include "files/KRFileSettingsDatabase.h"
#include "foundation/KRPaths.h"
#include "screens/KRPreviewSchemeHandler.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
// The web engine (Chromium inside Qt WebEngine, not built with the sanitizer) frees some objects through a
// base class of another size, which AddressSanitizer reports as a new/delete type mismatch in its code.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
// Chromium keeps some of what it makes for a profile, and fontconfig some of what Chromium asked it, until
// the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The web preview's engine has no GPU to use offscreen.
    if (!std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
    kr::KRPreviewSchemeHandler::registerScheme();
    kr::KRCodeEditorApplication application(argc, argv);
    // The process's settings.db (and the standard settings store it reads) are made once, in the root of
    // the moment: made here in a folder that lasts the run, so no test's temporary root takes them away.
    QTemporaryDir processRoot;
    kr::KRPaths::setRoot(processRoot.path().toStdString());
    (void)kr::KRFileSettingsDatabase::fileDatabaseQueue();
    kr::KRPaths::setRoot({});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
