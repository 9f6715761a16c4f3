// The screens' tests need the application object before any widget: this main makes it, on the offscreen
// platform unless another one is chosen.
#include "editorview/KRCodeEditorApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    kr::KRCodeEditorApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
