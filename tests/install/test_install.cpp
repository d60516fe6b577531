// Installing like a desktop program: this build tree installed into a
// temporary prefix, the desktop entry checked, and the installed launcher
// started with a fresh home directory.
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

const std::string DataDir = ZANDOR_DATA_DIR;

// The -1 default stands for a run that gave no usable exit code, so a test comparing with 0 fails
// for a program that could not be started, ran too long or crashed, as it does for a real error
// code.
struct Finished {
    int exitCode = -1;
    QString output;
};

// Runs a program to its end and hands back its result. If the process does not start, or is still
// running after 120000 ms, the default Finished comes back with empty output; a process still
// running is then killed by the QProcess destructor.
Finished run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Merged, so that output holds stderr as well: a failed install shows its error text, and the
    // check for an empty validator output covers both streams.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Finished result;
    if (!process.waitForFinished(120000))
        return result;
    // After a crash exitCode() means nothing, so it is read for a normal exit and replaced by -1
    // otherwise.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

// Polls every 50 ms for up to 60 seconds. The file is looked for before the process state, so a
// file already written counts even if the program has ended since.
bool waitFor(const fs::path& file, const QProcess& process)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(file))
            return true;
        if (process.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(50);
    }
    return false;
}

// GoogleTest builds a new fixture object for each test, so each one has its own prefix and its own
// install run, and nothing one test changes there reaches the next.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Finished install = run(ZANDOR_CMAKE, {"--install", ZANDOR_BUILD_DIR, "--prefix",
                                               QString::fromStdString(prefix.path())});
        // A fatal failure in SetUp keeps the test body from running, so the tests need not check
        // that the install worked.
        ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    }

    // Starts the installed launcher as the desktop would, with home as HOME
    // and no display; returns once the program has shown its main window
    // (it writes its settings file then).
    void startLauncher(QProcess& program, const std::string& home, const std::string& dataHome = {})
    {
        // Starts from the caller's environment, so PATH and the like stay usable, and changes just
        // what decides where files go and how Qt draws.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home));
        // Values inherited from the person running the tests would take the place of the defaults
        // below HOME, and the program would then use directories outside the temporary home.
        environment.remove("XDG_CONFIG_HOME");
        environment.remove("XDG_DATA_HOME");
        if (!dataHome.empty())
            environment.insert("XDG_DATA_HOME", QString::fromStdString(dataHome));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QString::fromStdString(prefix.file("bin/zandor")), {});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(waitFor(fs::path(home) / ".config/zandor/workset.ini", program));
        EXPECT_EQ(program.state(), QProcess::Running);
    }
    // Asks the program to end and gives it 10 seconds before killing it, so that no process is
    // left using the temporary directories when the test returns.
    static void stop(QProcess& program)
    {
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished();
        }
    }

    TempDir prefix;
};

TEST_F(InstallTest, ProgramDataLauncherDesktopEntryAndIcon)
{
    for (const char* file : {"bin/zandor", "libexec/zandor/zandor", "share/zandor/customer.con",
                             "share/zandor/hexlog.ini", "share/zandor/korbel.hlp", "share/zandor/echolot.wav",
                             "share/zandor/20th.wav", "share/zandor/explode.wav", "share/zandor/globe16.png",
                             "share/zandor/bomb12.png", "share/icons/hicolor/128x128/apps/zandor.png",
                             "share/applications/zandor.desktop"})
        EXPECT_TRUE(fs::is_regular_file(prefix.file(file))) << file;

    const std::string entry = prefix.file("share/applications/zandor.desktop");
    // The validator must be on the PATH; without it run gives -1 and this test fails. The output
    // is checked besides the exit code, so a mere warning fails too.
    const Finished validate = run("desktop-file-validate", {QString::fromStdString(entry)});
    EXPECT_EQ(validate.exitCode, 0);
    EXPECT_TRUE(validate.output.isEmpty()) << validate.output.toStdString();
    const std::string text = prefix.read(entry);
    // The line end belongs to the searched text: the entry has to name the launcher by its full
    // path in this prefix, with no arguments after it.
    EXPECT_NE(text.find("Exec=" + prefix.file("bin/zandor") + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Icon=zandor\n"), std::string::npos);
}

TEST_F(InstallTest, TheLauncherFillsTheStartDirectoryAndStartsTheProgram)
{
    const TempDir home;
    QProcess program;
    startLauncher(program, home.path());
    // With XDG_DATA_HOME unset, the desktop standard puts personal data in .local/share below
    // HOME.
    const fs::path start = fs::path(home.path()) / ".local/share/zandor";
    for (const auto& shipped : fs::directory_iterator(prefix.file("share/zandor")))
        EXPECT_TRUE(fs::is_regular_file(start / shipped.path().filename())) << shipped.path().filename();
    EXPECT_EQ(home.read((start / "customer.con").string()), prefix.read(prefix.file("share/zandor/customer.con")));
    stop(program);
}

TEST_F(InstallTest, ATableThePersonReplacedStays)
{
    const TempDir home;
    const TempDir dataHome;
    fs::create_directories(fs::path(dataHome.path()) / "zandor");
    // 256 equal bytes make a table that is easy to tell from a shipped one, so an overwritten file
    // shows in the comparison below.
    const std::string own(256, '\x40');
    const std::string table = dataHome.write("zandor/customer.con", own);
    QProcess program;
    startLauncher(program, home.path(), dataHome.path());
    EXPECT_EQ(dataHome.read(table), own);
    // A second file beside the person's table shows that a start directory that already exists is
    // still filled with what it lacks.
    EXPECT_TRUE(fs::is_regular_file(dataHome.file("zandor/ebctoans.con")));
    // Once XDG_DATA_HOME is set, the default place must stay untouched.
    EXPECT_FALSE(fs::exists(fs::path(home.path()) / ".local/share/zandor"));
    stop(program);
}

} // namespace
