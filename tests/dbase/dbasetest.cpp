/*
 * Resets the shared state around each test, so that no option reaches the next one, and works
 * inside the test's temporary directory, which lets tests use bare names such as TAB.dat.
 */
#include "dbasetest.h"

#include "dbase/dbasefromstate.h"
#include "platform/filesys.h"
#include "state/appstate.h"

void DbaseTest::SetUp()
{
    resetToStartValues(appState());
    appState().DbfEndProgram = [](int status) { throw ProgramEnded{status}; };
    m_previousDir = platform::currentDir();
    platform::setCurrentDir(dir.path());
}

void DbaseTest::TearDown()
{
    DbaseCloseTable();
    platform::setCurrentDir(m_previousDir);
    resetToStartValues(appState());
}

void DbaseTest::openTable(const std::string& name, const std::string& bytes)
{
    AppState& s = appState();
    s.InFileName = dir.write(name, bytes);
    // The name must end in a dot and three letters: TAB.DBF gives TAB.stb.
    s.StructFileName = dir.file(name.substr(0, name.size() - 4) + ".stb");
    openCode = DbaseOpenFromState();
}

std::vector<std::string> DbaseTest::reportLines() const
{
    return platform::readLines(appState().StructFileName.str());
}
