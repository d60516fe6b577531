// The run dialog on a fixed file whose end cuts its last record short: the
// record is written short and the end message says how many bytes it held.
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>

#include "app/forms/tmainform.h"
#include "codetables/forms/ttransbox.h"
#include "convert/forms/tconvform.h"
#include "input/forms/tftbox.h"
#include "input/scandatafile.h"
#include "platform/filesys.h"
#include "state/appstate.h"
#include "toolkit/windows.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "viewers/forms/tlogform.h"

#include "convertwindowtest.h"

namespace {

using platform::MsgDlgType;

class ShortRecordRunTest : public ConvertWindowTest {};

TEST_F(ShortRecordRunTest, TheEndMessageSaysTheBytesOfTheShortLastRecord)
{
    AppState& s = appState();
    s.InFileName = work.write("KUNDEN.DAT", "abcdefg");
    s.FileTitle = "KUNDEN.DAT";
    s.RecEnd = RecordEnd::No;
    s.DiskFree = 1 << 30;
    dialogs.expectMessageBox("Kein CR/LF ($0D$0A) oder Satzlänge>2010!", "ERROR")
        .expectInputBox("InputBox", "Satz_Länge:", "3");
    ScanDataFile();
    EXPECT_EQ(s.RecCount, 3);
    s.TransName = Translation::AnsToAsc;
    dialogs.expectModal("ConvForm",
                        [](QDialog& dialog) { dialog.findChild<QPushButton*>("CPlayBtn")->click(); });
    dialogs.expectMessageDialog("DATDATEI FERTIG!\nLetzter Satz kürzer als die Satzlänge: 1 Bytes!",
                                MsgDlgType::Information);
    form.findChild<QPushButton*>("ConvertBtn")->click();
    EXPECT_EQ(work.read("KUNDENc.dat"), "abc\r\ndef\r\ng\r\n");
}

} // namespace
