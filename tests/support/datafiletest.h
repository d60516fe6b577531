#pragma once
// Base of the tests that open data files: the start values, a temporary
// directory as the current one, a scripted screen, and everything put back.

#include <gtest/gtest.h>

#include <string>

#include "support/scripteddialogs.h"
#include "support/tempdir.h"

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the file and makes it the one chosen in the open dialog.
    void choose(const std::string& name, const std::string& bytes);

    TempDir dir;
    ScriptedDialogs dialogs;

private:
    std::string m_previousDir;
};
