#pragma once
// Base of the dBase tests: the start values, a temporary directory as the
// current one, a scripted screen, and a dBase error that ends the command
// under test by the exception ProgramEnded instead of ending the process.

#include <gtest/gtest.h>

#include <string>

#include "support/scripteddialogs.h"
#include "support/tempdir.h"

// Thrown where the program would end after a dBase error.
struct ProgramEnded {
    int status = 0;
};

class DbaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the table file name into the temporary directory and opens it as
    // the open command does, with its report beside it (name.stb).
    void openTable(const std::string& name, const std::string& bytes);
    // The report written by the last open, as lines.
    [[nodiscard]] std::vector<std::string> reportLines() const;

    // What the last openTable returned: 0 or the code that refused the table.
    int openCode = 0;
    TempDir dir;
    ScriptedDialogs dialogs;

private:
    std::string m_previousDir;
};
