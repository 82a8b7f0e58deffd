// SPDX-License-Identifier: MIT
// The icon the programs give their windows is the one installed for the desktop, in every size
// the icon theme has: a size missing from the programs would be scaled from another, and a
// resource left out of the link would leave the windows with the toolkit's default icon.
#include "ApplicationIcon.h"

#include <QImage>
#include <QPixmap>
#include <QString>

#include <gtest/gtest.h>

namespace {

class ApplicationIconTest : public testing::TestWithParam<int> {};

TEST_P(ApplicationIconTest, HoldsTheCommittedImageOfThisSize)
{
    const int size = GetParam();
    const QIcon icon = ApplicationIcon();
    ASSERT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    // Both through a pixmap, which holds premultiplied colours: the same pixels come out alike.
    const QImage shown = icon.pixmap(size, size).toImage();
    const QImage committed = QPixmap(QStringLiteral(KV4810_ICON_DIR "/kv4810-idupdate-%1.png").arg(size)).toImage();
    ASSERT_FALSE(committed.isNull());
    EXPECT_EQ(shown, committed);
}

INSTANTIATE_TEST_SUITE_P(ThemeSizes, ApplicationIconTest, testing::Values(KV4810_ICON_THEME_SIZES_LIST));

} // namespace
