#include <QFontInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include "toolkit/fonts.h"

namespace {

// The faces the windows name resolve to faces of the same kind and metrics,
// whatever the desktop's own fonts are: the Liberation faces that
// scripts/install-deps.sh installs, or the originals where a machine has them.
TEST(Fonts, NamedFamiliesResolveToMetricCompatibleFaces)
{
    const struct {
        const char* family;
        QFont::StyleHint hint;
        QStringList faces;
        bool fixedPitch;
    } cases[] = {
        {"Courier New", QFont::TypeWriter, {"Courier New", "Liberation Mono"}, true},
        {"Courier", QFont::TypeWriter, {}, true},
        {"Arial", QFont::SansSerif, {"Arial", "Liberation Sans"}, false},
        {"Arial Narrow", QFont::SansSerif, {"Arial Narrow", "Liberation Sans Narrow"}, false},
        {"MS Sans Serif", QFont::SansSerif, {"MS Sans Serif", "Liberation Sans"}, false},
        {"MS Serif", QFont::Serif, {"MS Serif", "Liberation Serif"}, false},
    };
    for (const auto& c : cases) {
        const QFont font = toolkit::boldPixelFont(c.family, 13);
        EXPECT_EQ(font.styleHint(), c.hint) << c.family;
        EXPECT_EQ(font.pixelSize(), 13);
        EXPECT_TRUE(font.bold());
        const QFontInfo shown(font);
        EXPECT_EQ(shown.fixedPitch(), c.fixedPitch) << c.family << " shows as " << shown.family().toStdString();
        if (!c.faces.isEmpty()) {
            EXPECT_TRUE(c.faces.contains(shown.family())) << c.family << " shows as " << shown.family().toStdString();
        }
    }
}

TEST(Fonts, TheLogFaceIsCourierNewOfFixedPitch)
{
    const QFont font = toolkit::fixedPointFont(8);
    EXPECT_EQ(font.family(), "Courier New");
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_FALSE(font.bold());
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
}

} // namespace
