/*
 * Gives each test a reset state and the temporary folder as current one, and afterwards closes the
 * data file before returning to the previous folder.
 */
#include "support/datafiletest.h"

#include "state/appstate.h"
#include "platform/filesys.h"

void DataFileTest::SetUp()
{
    resetToStartValues(appState());
    m_previousDir = platform::currentDir();
    platform::setCurrentDir(dir.path());
}

void DataFileTest::TearDown()
{
    appState().DataFile.close();
    appState().DataOpen = 0;
    platform::setCurrentDir(m_previousDir);
}

void DataFileTest::choose(const std::string& name, const std::string& bytes)
{
    appState().InFileName = dir.write(name, bytes);
    appState().FileTitle = name;
}
