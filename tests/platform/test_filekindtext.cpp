// The file kind as an enum and its text: one conversion each way, and the
// kind of a title whatever its letter case.

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/filekind.h"

namespace {

using platform::FileKind;

TEST(FileKindText, RoundTripsEveryKindAndTakesAnyOtherTextAsData)
{
    for (FileKind kind : {FileKind::DBase, FileKind::Log, FileKind::StructureReport, FileKind::Structure}) {
        EXPECT_FALSE(platform::FileKindText(kind).empty());
        EXPECT_EQ(platform::FileKindFromText(platform::FileKindText(kind)), kind);
    }
    EXPECT_EQ(platform::FileKindText(FileKind::Data), "");

    std::mt19937 random(8);
    const std::string letters = "BDFGLOSTdbf.";
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (std::size_t i = random() % 4; i > 0; --i)
            text += letters[random() % letters.size()];
        const FileKind kind = platform::FileKindFromText(text);
        // Either the text is the kind's own, or the kind is a data file's.
        if (kind != FileKind::Data) {
            EXPECT_EQ(platform::FileKindText(kind), text);
        }
        EXPECT_EQ(platform::FileKindOf("NAME." + text), platform::FileKindFromText(platform::KindOf("NAME." + text)));
    }
}

TEST(FileKindText, TitlesInAnyLetterCase)
{
    struct Case {
        const char* title;
        FileKind kind;
    };
    const Case cases[] = {
        {"kunden.dbf", FileKind::DBase},   {"KUNDEN.DBF", FileKind::DBase},   {"x.Log", FileKind::Log},
        {"a.stb", FileKind::StructureReport}, {"A.STD", FileKind::Structure}, {"KUNDEN.DAT", FileKind::Data},
        {"dbf", FileKind::DBase},          {"", FileKind::Data},              {"x.db", FileKind::Data},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::FileKindOf(c.title), c.kind) << c.title;
    EXPECT_TRUE(platform::IsStructureKind(FileKind::Structure));
    EXPECT_TRUE(platform::IsStructureKind(FileKind::StructureReport));
    EXPECT_FALSE(platform::IsStructureKind(FileKind::DBase));
}

} // namespace
