// The program's pictures of a small file, compared with the expected pictures in pictures/ within a small
// tolerance per pixel. After an intended change of the drawing, regenerate them with
//     scripts/regenerate-pictures.sh
// and look at every picture before committing it.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kr::test {
namespace {

struct PictureCase {
    const char* name;
    const char* theme;
    const char* scale;
};

const PictureCase kPictures[] = {
    {"light-1x", "Vintage", "1"},
    {"light-2x", "Vintage", "2"},
    {"dark-1x", "One Dark Pro", "1"},
    {"dark-2x", "One Dark Pro", "2"},
};

// The share of pixels whose colour differs by more than the tolerance in some channel.
double differingShare(const QImage& a, const QImage& b, int tolerance) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            if (std::abs(qRed(p[column]) - qRed(q[column])) > tolerance ||
                std::abs(qGreen(p[column]) - qGreen(q[column])) > tolerance ||
                std::abs(qBlue(p[column]) - qBlue(q[column])) > tolerance)
                ++differing;
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(x.width()) * x.height());
}

class KRScreenshotTests : public ::testing::TestWithParam<PictureCase> {};

TEST_P(KRScreenshotTests, MatchesTheExpectedPicture) {
    const PictureCase& picture = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString pictures = QString(QUILLOMAT_SOURCE_DIR) + "/tests/editorview/pictures/";
    const QString expectedPath = pictures + picture.name + ".png";
    const bool regenerate = std::getenv("QUILLOMAT_REGENERATE_PICTURES") != nullptr;
    const QString output = regenerate ? expectedPath : root.filePath("shot.png");

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Sanitizer reports of the child are its own failure, seen in its exit status.
    program.setProcessEnvironment(environment);
    program.start(QUILLOMAT_PROGRAM_PATH,
                  {"--root", root.path(), "--resources", QUILLOMAT_TEST_BUILD_RESOURCES, "--theme",
                   picture.theme, "--form-factor", "phone", "--screenshot", output, "--size", "420x300",
                   "--scale", picture.scale, pictures + "sample.c"});
    ASSERT_TRUE(program.waitForFinished(120000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    if (regenerate) GTEST_SKIP() << "regenerated " << expectedPath.toStdString();

    const QImage actual(output), expected(expectedPath);
    ASSERT_FALSE(actual.isNull());
    ASSERT_FALSE(expected.isNull()) << "no expected picture; run scripts/regenerate-pictures.sh";
    const int scale = std::atoi(picture.scale);
    EXPECT_EQ(actual.size(), QSize(420 * scale, 300 * scale));
    ASSERT_EQ(actual.size(), expected.size());
    // Anti-aliasing may differ slightly between font-library versions; the layout may not.
    EXPECT_LT(differingShare(actual, expected, 48), 0.005) << "compare " << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pictures, KRScreenshotTests, ::testing::ValuesIn(kPictures), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
});

} // namespace
} // namespace kr::test
