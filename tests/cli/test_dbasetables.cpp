// zandor-convert on dBase tables as a user runs it: a table is converted
// whole, its deleted records kept or left out as asked; a file that is no
// table or a table cut short is refused with its message and a failing
// status, writes no converted file and leaves an older one, and the table
// itself, as they were.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../dbase/dbfbuilder.h"
#include "clirun.h"
#include "support/tempdir.h"

namespace {

const std::vector<DbfFieldSpec> Fields{{"NAME", 'C', 6}, {"NR", 'N', 3}};

std::string table(std::size_t cutBytes = 0)
{
    DbfSpec spec;
    spec.fields = Fields;
    spec.records = {DbfRecord(Fields, {"Meier", " 12"}), DbfRecord(Fields, {"Huber", "  3"}, '*'),
                    DbfRecord(Fields, {"Schulz", "100"})};
    const std::string bytes = BuildDbf(spec);
    return bytes.substr(0, bytes.size() - cutBytes);
}

const char* const OlderOutput = "die Ausgabe von gestern\r\n";

TEST(CliDbaseTables, TablesAndFilesThatAreNone)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> options;
        int status;
        std::string output;  // the converted file; empty: none written, an older one kept
        const char* message;
    };
    const std::vector<Case> cases = {
        {"whole", table(), {}, 0, "Meier  12\r\nHuber   3\r\nSchulz100\r\n", "1 gelöschte Sätze gefunden!"},
        {"deleted left out", table(), {"--drop-deleted"}, 0, "Meier  12\r\nSchulz100\r\n",
         "1 gelöschte Sätze ausgeschlossen!"},
        {"no table", std::string(200, 'x'), {}, 1, "", "T.dbf: Kein DBase_File!?"},
        {"cut short", table(4), {}, 1, "", "T.dbf: Satz 3: Versucht hinter EOF zu lesen! Konvertierung abgebrochen."},
        {"cut in its header", table().substr(0, 40), {}, 1, "", "T.dbf: Kein DBase_File!?"},
    };
    for (const Case& c : cases) {
        for (const bool older : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (older ? ", an older output there" : ""));
            TempDir dir;
            dir.write("T.dbf", c.bytes);
            std::vector<std::string> arguments = c.options;
            if (older) {
                dir.write("T.dat", OlderOutput);
                arguments.push_back("--force");
            }
            arguments.push_back("T.dbf");
            const CliResult result = RunCli(dir.path(), arguments);
            EXPECT_EQ(result.status, c.status) << result.err;
            EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
            EXPECT_EQ(dir.read("T.dbf"), c.bytes) << "the table is never changed";
            const std::map<std::string, std::string> files = FilesIn(dir.path());
            if (!c.output.empty())
                EXPECT_EQ(files.at("T.dat"), c.output);
            else if (older)
                EXPECT_EQ(files.at("T.dat"), OlderOutput) << "a refused run leaves the older output";
            else
                EXPECT_EQ(files.count("T.dat"), 0u) << "a refused run writes no output";
            if (c.message == std::string("T.dbf: Kein DBase_File!?")) {
                EXPECT_EQ(files.count("T.stb"), 0u) << "no report for a file that is no table";
            }
        }
    }
}

} // namespace
