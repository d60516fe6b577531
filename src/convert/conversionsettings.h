#pragma once
// Everything a data pass needs to know, gathered before it starts: the file's
// form, the translation and the options. The run dialog fills it from the
// shared state; a command-line front fills it itself. The pass reads nothing
// else, so the same settings give the same output wherever they come from.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/outputform.h"
#include "convert/passrules.h"
#include "convert/passjob.h"
#include "convert/runstate.h"
#include "convert/selection.h"
#include "state/appstate.h"

// Bytes first to last (from 1, both included) of every record pass exactly as
// read: not translated, a zero byte not blanked. A range past a record's end
// is cut at its end.
struct KeepRange {
    std::int64_t first = 1;
    std::int64_t last = 0;
};

struct ConversionSettings {
    // The input and what was measured when it was opened.
    std::string inputName;
    RecordForm recForm = RecordForm::Fix;
    CharacterSet recType = CharacterSet::Ansi;
    RecordEnd recEnd = RecordEnd::Yes;
    // Fixed records: their length. Variable records with fields: the fitted
    // width (the sum of the field widths).
    std::int32_t recLen = 0;
    // Variable records: the longest record with its delimiter; 0 when not
    // measured (then recLen).
    std::int32_t readWindow = 0;
    // Variable records made fixed: the length of every record with its CR LF;
    // 0 when not measured (the pass then measures it).
    std::int32_t fixedWidth = 0;
    std::int64_t recCount = 0;
    // A stream (standard input) is not counted before the run: its records are
    // taken until it ends (recCount is then only a bound), and what the run
    // dialog checks against the count beforehand is checked at the end.
    bool countedAsRead = false;

    unsigned char recDelim = '\n';
    std::optional<unsigned char> fieldDelim;
    std::optional<unsigned char> textDelim;
    // 2: the line end was chosen as field delimiter, so every CR is a blank.
    std::int16_t fieldDelimOn = 0;
    // Widths of the fields 1, 2, ... for fitting; empty for none.
    std::vector<std::int32_t> fieldWidths;
    // The field and text delimiters are in the code set delimiterSet
    // translates the record's bytes into, as the structure scan leaves them;
    // otherwise in the record's own.
    bool delimitersTranslated = false;
    CodeTable delimiterSet = identityTable();

    // The translation and the byte map that does it (for None the identity).
    Translation transName = Translation::None;
    CodeTable table = identityTable();
    bool translateOnRead = false;
    CodeTable readTable = identityTable();

    SelectionOptions selection;
    std::int64_t splitCount = 0;
    // Records made fixed: a table's are fixed already.
    bool makeFix = false;
    // A table's deleted records are written too.
    bool keepDeleted = false;
    Insertion insertion;
    bool runNoOn = false;
    std::int64_t runNoStart = 0;
    bool hexLogOn = false;
    std::vector<KeepRange> keepRanges;
    OutputForm outputForm;

    std::string outFileName;
    // The output goes straight into this open descriptor (standard output)
    // under the name outFileName; -1: into the file outFileName.
    int outputDescriptor = -1;

    // The overwrite question names its file in a second line.
    bool nameInQuestions = false;

    // What the run dialog counted before the pass (the control bytes found
    // since it became active).
    RunState start;

    // Threads that convert whole fixed records into their places in the
    // output at once: 0 as many as pay for the file, 1 none besides the pass.
    std::size_t placedThreads = 0;
    // Input bytes each of them takes at a time; 0 for 1 MiB.
    std::size_t placedBlockBytes = 0;
    // The processors this pass may take for those threads, its own included,
    // when it shares the machine with other passes at once; 0 for all.
    std::size_t processors = 0;

    [[nodiscard]] static CodeTable identityTable();
};

// Where the output named in settings goes: the file outFileName, split files
// after it when splitCount is set, or the open descriptor outputDescriptor.
[[nodiscard]] OutputTarget OutputTargetOf(const ConversionSettings& settings);

// The settings of the conversion the windows have set up. widthLines is the
// width list of the structure scan dialog, or null when there is none; a line
// that is not a whole number throws the conversion error.
[[nodiscard]] ConversionSettings SettingsFromState(const AppState& state, const std::vector<std::string>* widthLines);
