// make_code_tables as installed beside zandor-convert: the tables it makes for
// a host page translate as the page built into the converter does.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/tempdir.h"

namespace {

// Installs the build into a temporary prefix through the shell, lets the installed
// make_code_tables write IBM037 tables, and converts one host file twice with ZANDOR_DATA_DIR
// naming those tables, the second time with --codepage 037, to compare the two outputs.
int shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstalledCodeTables, MadeTablesTranslateAsTheBuiltInPage)
{
    TempDir prefix;
    TempDir tables;
    TempDir work;
    ASSERT_EQ(shell(std::string("'") + ZANDOR_CMAKE + "' --install '" + ZANDOR_BUILD_DIR + "' --prefix '" +
                    prefix.path() + "' >/dev/null"),
              0);
    const std::string bin = prefix.path() + "/bin/";
    ASSERT_EQ(shell("'" + bin + "make_code_tables' --host IBM037 --out '" + tables.path() + "' >/dev/null"), 0);
    std::string host;
    for (int b = 1; b < 256; ++b)
        host += static_cast<char>(b);
    work.write("HOST.DAT", host);
    const std::string convert = "cd '" + work.path() + "' && ZANDOR_DATA_DIR='" + tables.path() + "' '" + bin +
                                "zandor-convert' -q -t ebcdic -f 255 --crlf no ";
    ASSERT_EQ(shell(convert + "-o FILES.TXT HOST.DAT"), 0);
    ASSERT_EQ(shell(convert + "--codepage 037 -o BUILTIN.TXT HOST.DAT"), 0);
    EXPECT_EQ(work.read("FILES.TXT"), work.read("BUILTIN.TXT"));
    // The host file starts at byte 1, so byte b stands at index b - 1 and 0xC1 to 0xC3 at 192 to
    // 194. This pins real letters, since two equally wrong outputs would also compare equal.
    EXPECT_EQ(work.read("FILES.TXT").substr(0xC1 - 1, 3), "ABC");
}

} // namespace
