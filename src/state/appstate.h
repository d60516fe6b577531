#pragma once
// The one shared state record of the program. Every window and procedure reads
// and writes its fields directly; there is exactly one instance, appState().

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/bytefile.h"
#include "platform/charsets.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "state/dbasetable.h"
#include "state/shell.h"
#include "state/tokens.h"

using platform::Text;
using Flag = std::int16_t;

constexpr int RecBufSize = 2010;   // the longest record the program handles
constexpr int MaxFields = 128;

using RecordBuffer = std::array<unsigned char, RecBufSize>;
using CodeTable = platform::ByteMap;

struct AppState {
    // The person at the screen: dialogs, beeps, the Escape key.
    platform::UserInterface* UI = nullptr;
    // The main window's log and status line.
    MainShell* Shell = nullptr;

    // Group A: input data file and its geometry
    Text<100> InFileName;
    // As long as InFileName may be, so that a long title keeps its extension.
    Text<100> FileTitle;
    Text<100> DataFileName;
    platform::ByteFile DataFile;
    Flag DataOpen = 0;
    std::int64_t FileSize = 0;
    std::int64_t FilePos = 0;
    std::int32_t RecLen = 0;
    // Variable records: the bytes the longest record takes with its delimiter,
    // as measured at open (at most RecBufSize). A record is always read whole
    // through a window this long, whatever RecLen becomes later (the structure
    // scan makes RecLen the fitted width).
    std::int32_t ReadWindow = 0;
    // Variable records made fixed: the longest record's data (without the CR
    // of a CR LF line end) and CR LF, so that every record has this length.
    std::int32_t FixedWidth = 0;
    std::int32_t RecCount = 0;
    std::int32_t RecNo = 1;
    std::int64_t DiskFree = 0;
    std::int16_t ViewLines = 0;
    RecordBuffer RecBuf{};
    RecordBuffer RecBuf2{};
    std::array<std::int16_t, MaxFields + 1> FieldWidths{};  // index 1..128

    // Group B: file type
    CharacterSet RecType = CharacterSet::Ansi;
    RecordForm RecForm = RecordForm::Fix;
    RecordEnd RecEnd = RecordEnd::Yes;

    // Group C: delimiters
    Text<1> RecDelim = "\n";
    Text<1> FieldDelim = " ";
    Text<1> TextDelim = " ";
    unsigned char FieldDelimCh = 0;
    unsigned char TextDelimCh = 0;
    Text<6> RecDelimText;
    Text<6> FieldDelimText;
    Text<6> TextDelimText;
    std::int16_t FieldDelimOn = 0;
    DelimiterKind DelimKind = DelimiterKind::None;
    Text<255> DelimPrompt;

    // Group D: code tables
    Translation TransName = Translation::None;
    platform::ByteFile TableFile;
    Flag TableLoaded = 0;
    CodeTable EbcToAnsTable{};
    CodeTable EbcToAscTable{};
    CodeTable AnsToEbcTable{};
    CodeTable AscToEbcTable{};
    CodeTable CustomerTable{};
    CodeTable TranReadTable{};
    Flag TransRead = 0;

    // Group E: conversion options
    Text<70> OptionText;
    Flag PartOn = 0;
    std::int32_t PartStart = 0;
    std::int32_t PartStop = 0;
    Flag AvOn = 0;
    std::int32_t AvCount = 0;
    std::int32_t SplitCount = 0;
    Flag RunNoOn = 0;
    std::int32_t RunNoStart = 0;
    Flag MakeFix = 0;
    Flag InsOn = 0;
    InsertMode InsMode = InsertMode::None;
    std::array<char, 256> InsText{};
    std::int16_t InsPos = 0;
    Flag KeepDeleted = 1;
    Flag ErrLogOn = 0;
    Flag HexLogOn = 0;
    // The record layout ("Satzbeschreibung"): a COBOL copybook, the code page
    // its text and zoned digits are read with (none: the data file's own
    // character set), and the output form of a run through it (0 text, 1 CSV,
    // 2 JSON lines). No copybook: no layout.
    std::string CopybookFile;
    std::string CopybookCodePage;
    std::int16_t CopybookOutput = 0;

    // Group F: derived names and output
    Text<100> BaseName;
    Text<100> OutFileName;
    // The converted file of the open dBase table (TITLE.dat). OutFileName is
    // the data file's: with both open, each pass writes its own source's output.
    Text<100> DbfOutFileName;
    Text<100> StructFileName;
    Text<100> SampleFileName;
    std::int64_t OutSize = 0;

    // Group G: directories and settings
    // The machine's own paths are kept whole, however long they are.
    std::string StartDir;
    std::string WorkDir;
    std::string WinDir;
    Text<70> SettingsName = "workset.ini";
    std::string SettingsPath;
    Text<10> SoundText;
    Flag SoundOn = 0;

    // Group H: which sources and windows are open (the windows themselves are
    // in toolkit/windows.h, which forgets each one when it is destroyed)
    Flag DbfOpen = 0;
    Flag StructOpen = 0;
    Flag LogOpen = 0;
    Flag SplashPending = 1;

    // Record viewer (TEditForm)
    std::array<Text<255>, 11> ViewChunks;  // index 1..10
    std::int16_t ViewChunkCount = 1;
    std::int16_t ViewDelimPos = 0;
    Text<9> ViewRecNoText;
    Text<9> ViewStartText;

    // Position ruler (TPosForm)
    std::int16_t RulerOffset = 0;
    std::array<char, 52> RulerWindow{};

    // dBase files: the table the windows have open (none: null) and the
    // browser's record. Shared only so that this layer can hold a type it
    // cannot see; nothing but the windows' adapter keeps it.
    std::shared_ptr<dbase::Table> DbfTable;
    DbfTexts DbfNames;
    DbfTexts DbfValues;
    std::int16_t DbfRowCount = 0;
    // How a dBase error ends the program; tests put a function here that
    // ends only the command under test.
    void (*DbfEndProgram)(int status) = [](int status) { std::exit(status); };

    // Structure analysis (field-structure scan, TStrucSForm, TStrForm)
    Flag ScanDone = 0;                // the scan has run for the current scan dialog
    std::int16_t MaxFieldCount = 0;   // entries of FieldWidths in use

    // The run dialog (TConvForm) between its runs; a run's own counters live in
    // its RunState.
    std::int32_t SplitFiles = 0;       // split output files the dialog prepared or the last run wrote
    std::int32_t CtrlCount = 0;        // control bytes found since the run dialog became active
    Text<20> CtrlText;                 // the run dialog's control-byte line
    std::int16_t InsLen = 0;           // length of InsText

    // Options dialog (TOptionForm)
    Text<255> InsInput;  // the insertion text as typed, in Windows-1252

    // Sample files (TSPLForm): the count as typed
    Text<9> SampleCountText;
};

// The single instance, alive for the whole run of the program.
[[nodiscard]] AppState& appState();

// Gives every field its start value again (the screen interface is kept).
void resetToStartValues(AppState& state);

// The options the conversion command restores after every run; the file
// type, the record delimiter, the running number and the tables stay.
void resetAfterRun(AppState& state);

// Shorthands for the screen interface and the main window of the one state.
platform::UserInterface& ui();
MainShell& shell();
// A thread that runs a conversion of its own (a job of the command line)
// names its own screen: ui() and shell() on that thread reach it instead of
// the state's, which other threads may be using. Null: the state's again.
void UseScreenOnThisThread(platform::UserInterface* screen, MainShell* mainShell);

// Whether a delimiter text means "none": empty or the one blank the reset leaves.
[[nodiscard]] inline bool isNoDelimiter(const Text<1>& delimiter)
{
    return delimiter.empty() || delimiter == " ";
}

// RecLen as far as it fits the record buffers: it comes from measuring or
// typing and must never let a read or a translation pass their end.
[[nodiscard]] std::size_t bufferedRecordLength(const AppState& state);
