/*
 * Works out from the options which files each input would write, then looks for paths claimed
 * twice. PlanOutputs builds one entry per input, in command-line order; FindCollision compares
 * those entries and returns a message for the first clash it meets, or nothing. Relative names are
 * resolved against the working directory before anything else. Planned outputs, inputs and the hex
 * log all pass through canonical, so the comparison can be plain string equality.
 */
#include "cli/outputplan.h"

#include <filesystem>
#include <system_error>

#include "cli/layoutconvert.h"
#include "convert/convertrun.h"
#include "dbase/dbasenames.h"
#include "input/openfile.h"
#include "platform/filekind.h"

namespace fs = std::filesystem;

namespace {

// The same file however spelled: links in the existing part of the path followed.
std::string canonical(const std::string& path)
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    // Outputs often do not exist yet, which weakly_canonical accepts. If it fails, the path is
    // only tidied as text: /a/x/../b becomes /a/b and links stay unfollowed.
    return error ? fs::path(path).lexically_normal().string() : resolved.string();
}

struct Names {
    std::string output;
    std::string report;  // empty: none
};

// The names the open command gives, for a title of this kind.
Names windowNames(const std::string& title, const CliOptions& options)
{
    // A dBase title always gets a report name. For other titles the structure name is kept only
    // with a field delimiter; the empty string tells PlanOutputs to plan no report.
    if (platform::FileKindOf(title) == platform::FileKind::DBase)
        return {dbase::OutputNameOf(title), dbase::ReportNameOf(title)};
    OutputNames derived = DeriveOutputNames(title);
    return {std::move(derived.converted), options.fieldDelimiter ? std::move(derived.structure) : std::string()};
}

} // namespace

std::string AbsoluteName(const std::string& name, const std::string& base)
{
    // An absolute name comes back exactly as given, without normalising. A relative one is joined
    // and tidied: ../x.txt under /home/u gives /home/x.txt.
    if (name.empty() || name == "-" || name[0] == '/')
        return name;
    return (fs::path(base) / name).lexically_normal().string();
}

std::string OutputDirFor(const CliOptions& options, const std::string& inputPath, const std::string& workingDir)
{
    if (!options.outputDir.empty())
        return AbsoluteName(options.outputDir, workingDir);
    if (!options.output.empty() && options.output != "-")
        return fs::path(AbsoluteName(options.output, workingDir)).parent_path().string();
    // Also reached for -o -, and gives an empty string for standard input, whose path is empty.
    return fs::path(inputPath).parent_path().string();
}

std::string ShownName(const std::string& path, const std::string& base)
{
    const fs::path relative = fs::path(path).lexically_relative(base);
    // The test is on the first path component. With base /w, /w/out/a.txt is shown as out/a.txt,
    // while /x/a.txt would start with .. and is shown whole.
    if (relative.empty() || *relative.begin() == "..")
        return path;
    return relative.string();
}

std::vector<PlannedInput> PlanOutputs(const CliOptions& options, const std::string& workingDir)
{
    std::vector<PlannedInput> plan;
    const bool toStandardOutput = options.output == "-";
    for (const std::string& input : options.inputs) {
        const bool standardInput = input == "-";
        PlannedInput planned{input, standardInput ? std::string() : AbsoluteName(input, workingDir), {}};
        const std::string title =
            standardInput ? std::string(StandardInputTitle) : fs::path(planned.inputPath).filename().string();
        // Standard input alone goes to standard output; a name the open
        // command refuses names nothing (its refusal comes with the run).
        const bool nothingNamed = standardInput && options.output.empty() && options.outputDir.empty();
        // The entry is still added, with no writes, so that FindCollision can check its input path
        // against the other inputs' outputs.
        if (nothingNamed || title.size() > decltype(AppState::InFileName)::capacity) {
            plan.push_back(planned);
            continue;
        }
        const Names names = options.copybook.file.empty()
                                ? windowNames(title, options)
                                : Names{LayoutOutputName(title, options.copybook.format), {}};
        const std::string dir = OutputDirFor(options, planned.inputPath, workingDir);
        if (!toStandardOutput) {
            // With -o FILE each input plans this same path, so two inputs are reported as a
            // collision.
            const std::string output =
                options.output.empty() ? dir + "/" + names.output : AbsoluteName(options.output, workingDir);
            planned.writes.push_back(canonical(output));
            // Every split file is this stem and a number: stems that differ never give one name.
            if (options.split)
                planned.writes.push_back(canonical(dir + "/" + SplitFileName(names.output, 1)));
        }
        // When the data goes to standard output, the report goes beside the input. Standard input
        // has no directory, so reportDir is then empty and no report is planned.
        const std::string reportDir = toStandardOutput ? fs::path(planned.inputPath).parent_path().string() : dir;
        if (!names.report.empty() && !reportDir.empty())
            planned.writes.push_back(canonical(reportDir + "/" + names.report));
        plan.push_back(planned);
    }
    return plan;
}

std::optional<std::string> FindCollision(const std::vector<PlannedInput>& plan, const CliOptions& options,
                                         const std::string& workingDir)
{
    const std::string hexLog = options.hexLog.empty() ? std::string() : canonical(AbsoluteName(options.hexLog, workingDir));
    for (std::size_t a = 0; a < plan.size(); ++a) {
        const std::string input = plan[a].inputPath.empty() ? std::string() : canonical(plan[a].inputPath);
        // Both strings are empty when there is no hex log and the input is standard input; the
        // first test keeps that from counting as a match.
        if (!hexLog.empty() && hexLog == input)
            return "--hexlog " + options.hexLog + ": ist die Eingabe " + plan[a].input;
        for (const std::string& file : plan[a].writes) {
            if (file == hexLog)
                return "--hexlog " + options.hexLog + ": ist die Ausgabe von " + plan[a].input;
            for (std::size_t b = 0; b < plan.size(); ++b) {
                if (b == a)
                    continue;
                const auto& other = plan[b].writes;
                // Sharing an output is symmetric, so each pair is checked once, with b after a.
                // The input test below runs in both orders, because either one may write over the
                // other's input.
                if (b > a && std::find(other.begin(), other.end(), file) != other.end())
                    return plan[a].input + " und " + plan[b].input + " ergäben beide `" +
                           ShownName(file, workingDir) + "´";
                if (!plan[b].inputPath.empty() && canonical(plan[b].inputPath) == file)
                    return plan[a].input + " ergäbe `" + ShownName(file, workingDir) + "´, die Eingabe " +
                           plan[b].input;
            }
        }
    }
    return std::nullopt;
}
