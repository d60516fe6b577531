#pragma once
// The sound player each sound-playing window keeps for itself: it looks for a
// sound output once, when the window is created, and from then on plays short
// wave files by name, without waiting, while the sound switch is on.

#include <memory>
#include <string>

// Where the sounds go: the sound card through Qt Multimedia, or a test's record.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts playing the wave file at path and returns at once.
    virtual void play(const std::string& path) = 0;
};

class SoundPlayer {
public:
    SoundPlayer();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Takes the system's sound output if there is one now. Without one this
    // player stays silent for its whole life and nothing is reported.
    void LoadSoundRoutine();
    // Plays through the given output instead (tests record what is played).
    void LoadSoundRoutine(std::unique_ptr<SoundOutput> output);

    // Starts the wave file name from the start directory when SoundOn is 1.
    // A missing file gives the default beep, as the system player would.
    void PlaySoundFile(const std::string& name) const;

    // Whether a sound output was found at load time.
    [[nodiscard]] bool Loaded() const { return m_output != nullptr; }

private:
    std::unique_ptr<SoundOutput> m_output;
};
