// The locations screen: the documents folder on this device leads to the file browser, whose choices reach
// whoever listens to the locations screen.
#include "KRFileScreensTestSupport.h"
#include "KRScreenPictures.h"

#include "screens/KRFileBrowserScreen.h"
#include "screens/KRLocationsScreen.h"
#include "screens/KRNavigationStack.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kr::test {
namespace {

using KRLocationsScreenTests = KRFileScreensTest;

TEST_F(KRLocationsScreenTests, TheLocalRowOpensTheDocumentsFolder) {
    writeFile(documents() / "notes.txt", "n\n");
    KRNavigationStack stack;
    stack.resize(kPhoneSize);
    auto* locations = new KRLocationsScreen;
    stack.push(locations);
    stack.show();
    EXPECT_EQ(locations->rowCount(), 1) << "no cloud row on Linux, no servers yet";
    saveScreenPicture(stack, "locations-phone");
    stack.resize(kTabletSize);
    saveScreenPicture(stack, "locations-tablet");

    QSignalSpy chosen(locations, &KRLocationsScreen::fileChosen);
    locations->chooseRow(KRLocationsScreen::Local);
    auto* browser = qobject_cast<KRFileBrowserScreen*>(stack.topScreen());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isRoot());
    EXPECT_EQ(browser->folder(), documents());
    browser->chooseRow(0);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString().toStdString(), (documents() / "notes.txt").string());
}

} // namespace
} // namespace kr::test
