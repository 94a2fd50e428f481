#pragma once

#include "core/diagnostics/knownfolders.h"
#include "ui/model/style.h"

#include <gtest/gtest.h>

// Tests of styled controls: the built-in styles only (no Resources folder), the
// standard style loaded, everything freed afterwards.
class BuiltInStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        knownfolders::setResourcesFolder(QString());
        ASSERT_TRUE(Style_Laden(QStringLiteral("STANDARD")));
    }

    void TearDown() override
    {
        Style_Freigeben();
        knownfolders::setResourcesFolder(QString());
    }
};
