// The installed zandor-convert: bin/zandor-convert of a fresh prefix finds
// the tables of the installation from where it lies.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/tempdir.h"

namespace {

int shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstalledConverter, WorksFromThePrefixWithTheInstalledTables)
{
    TempDir prefix;
    TempDir home;
    TempDir work;
    ASSERT_EQ(shell(std::string("'") + ZANDOR_CMAKE + "' --install '" + ZANDOR_BUILD_DIR + "' --prefix '" +
                    prefix.path() + "' >/dev/null"),
              0);
    work.write("HOST.DAT", "\xC1\xC2\xC3");
    // A home of its own and no named data directory: only the installation has tables.
    const std::string command = "cd '" + work.path() + "' && env -u ZANDOR_DATA_DIR -u XDG_DATA_HOME HOME='" +
                                home.path() + "' '" + prefix.path() +
                                "/bin/zandor-convert' -q -t ebcdic -f 3 --crlf no -T ebctoans HOST.DAT";
    ASSERT_EQ(shell(command), 0);
    EXPECT_EQ(work.read("HOSTc.dat"), "ABC\r\n");
    EXPECT_EQ(shell("test -f '" + prefix.path() + "/share/man/man1/zandor-convert.1.gz'"), 0);
}

} // namespace
