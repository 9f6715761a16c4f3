// The files tests read user-visible messages from the strings table of the source tree, so that they check
// the words a user sees without building the resource folder first.

#include "foundation/KRPaths.h"

#include <gtest/gtest.h>

namespace {

class KRFilesTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { kr::KRPaths::setResourceFolder(QUILLOMAT_SOURCE_DIR "/resources"); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new KRFilesTestEnvironment);

} // namespace
