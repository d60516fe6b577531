#pragma once
// The main window with the long-lived dialogs the Convert command needs, in a
// fresh working directory, with the run dialog refreshing at once. What a
// test changes in the program's state is put back afterwards.

#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/forms/tmainform.h"
#include "codetables/forms/ttransbox.h"
#include "convert/forms/tconvform.h"
#include "input/forms/tftbox.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "toolkit/windows.h"
#include "viewers/forms/tlogform.h"

class ConvertWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = platform::currentDir();
        resetToStartValues(appState());
        AppState& s = appState();
        s.StartDir = ZANDOR_DATA_DIR;
        s.WorkDir = work.path();
        s.WinDir = work.path();
        platform::setCurrentDir(work.path());
        toolkit::windows().TransBox = new TTransBox(&form);
        toolkit::windows().FTBox = new TFTBox(&form);
        toolkit::windows().ConvForm = new TConvForm(&form);
        toolkit::windows().LogForm = new TLogForm(&form);
        toolkit::windows().ConvForm->SetRefreshInterval(std::chrono::milliseconds(0));
    }
    void TearDown() override
    {
        appState().DataFile.close();
        platform::setCurrentDir(m_oldDir);
        resetToStartValues(appState());
    }

    static void start(QDialog& dialog) { dialog.findChild<QPushButton*>("CPlayBtn")->click(); }
    void convert() { form.findChild<QPushButton*>("ConvertBtn")->click(); }

    std::string m_oldDir;
    TempDir work;
    ScriptedDialogs dialogs;  // before the form: its dialogs go through the scripted service
    TMainForm form;
};
