// What a run that did not finish says about the files it wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/passrules.h"

namespace {

TEST(UnfinishedRun, SaysWhichFilesWereWritten)
{
    // Ten names serve two cases: the first eight of them make the list of eight, all ten the
    // shortened one.
    std::vector<std::string> ten;
    for (int n = 1; n <= 10; ++n)
        ten.push_back("Ac" + std::to_string(n) + ".dat");
    struct Case {
        std::vector<std::string> written;
        std::string said;
    };
    // Eight names are the longest list here that is written out in full. Ten are cut to the first
    // seven, an ellipsis, the last name and the total, so Ac8 and Ac9 drop out. An empty list gets
    // a sentence of its own.
    const Case cases[] = {
        {{}, "Konvertierung abgebrochen! Nichts geschrieben."},
        {{"KUNDEN.dat"}, "Konvertierung abgebrochen! Geschrieben: `KUNDEN.dat´."},
        {{"Ac1.dat", "Ac3.dat"}, "Konvertierung abgebrochen! Geschrieben: `Ac1.dat´, `Ac3.dat´."},
        {std::vector<std::string>(ten.begin(), ten.begin() + 8),
         "Konvertierung abgebrochen! Geschrieben: `Ac1.dat´, `Ac2.dat´, `Ac3.dat´, `Ac4.dat´, `Ac5.dat´, "
         "`Ac6.dat´, `Ac7.dat´, `Ac8.dat´."},
        {ten, "Konvertierung abgebrochen! Geschrieben: `Ac1.dat´, `Ac2.dat´, `Ac3.dat´, `Ac4.dat´, `Ac5.dat´, "
              "`Ac6.dat´, `Ac7.dat´, ... `Ac10.dat´ (10 Dateien)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnfinishedRunText(c.written), c.said);
}

} // namespace
