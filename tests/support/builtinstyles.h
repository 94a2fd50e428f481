#pragma once

#include "core/diagnostics/knownfolders.h"
#include "core/diagnostics/language.h"
#include "tests/support/shellfixture.h"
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

// A shell without a main window (see ShellFixture) whose controls draw in the built-in
// standard style and speak German.
class StyledShellFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        knownfolders::setResourcesFolder(QString());
        ASSERT_TRUE(Style_Laden(QStringLiteral("STANDARD")));
        ZQSprache_Laden(QStringLiteral("de"));
    }

    void TearDown() override
    {
        ZQSprache_Freigeben();
        Style_Freigeben();
        ShellFixture::TearDown();
    }
};
