// The application's tests need the application object before any widget, and one root for the process:
// the settings store is made once per process under the root it finds first.
#include "editorview/KRCodeEditorApplication.h"
#include "foundation/KRPaths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    kr::KRCodeEditorApplication application(argc, argv);
    QTemporaryDir root;
    if (!root.isValid()) return 1;
    kr::KRPaths::setRoot(root.path().toStdString());
    kr::KRPaths::setResourceFolder(QUILLOMAT_TEST_BUILD_RESOURCES);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
